import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { render } from '../test/render.jsx';
import { deferred } from './deferred_screens.jsx';

describe('deferred screens', () => {
  it('show nothing until their code arrives, fetch it once, and then render at once', async () => {
    let arrive;
    const load = vi.fn(() => new Promise((resolve) => (arrive = resolve)));
    const Screen = deferred(load, 'Panel');
    const first = await render(<Screen label="one" />);
    expect(first.container.textContent).toBe('');
    Screen.preload();
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => arrive({ Panel: ({ label }) => <p>{label}</p> }));
    expect(first.container.textContent).toBe('one');

    // Loaded: a new mount uses the same code and fetches nothing more.
    const second = await render(<Screen label="two" />);
    expect(second.container.textContent).toBe('two');
    expect(load).toHaveBeenCalledTimes(1);
    await first.unmount();
    await second.unmount();
  });
});
