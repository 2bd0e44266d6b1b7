import { afterEach, describe, expect, it, vi } from 'vitest';
import { Image } from './image.js';

describe('bytes_to_base64', () => {
  it.each([
    [[], ''],
    [[0x89, 0x50, 0x4e, 0x47], 'iVBORw=='],
    [[0, 255, 128], 'AP+A'],
  ])('%j → %s', async (bytes, expected) => {
    const { bytes_to_base64 } = await import('./core.js');
    expect(bytes_to_base64(new Uint8Array(bytes))).toBe(expected);
  });

  it('handles buffers larger than one chunk', async () => {
    const { bytes_to_base64 } = await import('./core.js');
    const bytes = new Uint8Array(0x8000 * 2 + 3).map((_, i) => i & 0xff);
    expect(atob(bytes_to_base64(bytes)).length).toBe(bytes.length);
  });
});

describe('Image.new', () => {
  it('accepts width × height × 4 bytes', async () => {
    const image = await Image.new(new Uint8Array(2 * 3 * 4), 2, 3);
    expect(await image.size()).toEqual({ width: 2, height: 3 });
  });

  it.each([
    [new Uint8Array(7), 2, 1],
    [new Uint8Array(8), 0, 1],
    [new Uint8Array(8), 2.5, 1],
  ])('refuses %j at %s × %s', async (bytes, width, height) => {
    await expect(Image.new(bytes, width, height)).rejects.toThrow();
  });
});

describe('the page-side interfaces', () => {
  afterEach(() => {
    vi.resetModules();
    delete window.__KEMRIT_INTERNALS__;
  });

  it('without the shell, invoke rejects and shell_present is false', async () => {
    const core = await import('./core.js');
    expect(core.shell_present).toBe(false);
    await expect(core.invoke('libraries')).rejects.toBe('desktop shell not present');
  });

  it('send each facility to its shell command', async () => {
    const calls = [];
    window.__KEMRIT_INTERNALS__ = {
      invoke: (command, args) => {
        calls.push([command, args]);
        return Promise.resolve(null);
      },
      listen: () => 7,
      unlisten: (id) => calls.push(['unlisten', id]),
    };
    const { open, save } = await import('./dialog.js');
    const { writeTextFile, writeFile } = await import('./fs.js');
    const { writeText, writeImage } = await import('./clipboard.js');
    const { getCurrentWebview } = await import('./webview.js');
    await open({ directory: true });
    await save({ defaultPath: 'a.svg' });
    await writeTextFile('/x/a.svg', '<svg/>');
    await writeFile('/x/a.png', new Uint8Array([1, 2, 3]));
    await writeText('hi');
    await writeImage(await Image.new(new Uint8Array(4), 1, 1));
    const unlisten = await getCurrentWebview().onDragDropEvent(() => {});
    unlisten();
    expect(calls).toEqual([
      ['plugin:dialog|open', { options: { directory: true } }],
      ['plugin:dialog|save', { options: { defaultPath: 'a.svg' } }],
      ['plugin:fs|write_text_file', { path: '/x/a.svg', data: '<svg/>' }],
      ['plugin:fs|write_file', { path: '/x/a.png', data: 'AQID' }],
      ['plugin:clipboard-manager|write_text', { text: 'hi' }],
      ['plugin:clipboard-manager|write_image', { image: { rgba: 'AAAAAA==', width: 1, height: 1 } }],
      ['unlisten', 7],
    ]);
  });
});
