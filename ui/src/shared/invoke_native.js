import { invoke, shell_present } from '../shell/core.js';

export { shell_present };

export const BROWSER_PREVIEW_MESSAGE =
  '请在桌面应用中使用本地图库。开发时请用 ./setup.sh run 启动桌面应用，页面在普通浏览器中只是预览。';

// The only path from the page to a native command. Without the desktop shell
// it throws at once, so callers await it inside try.
export function invoke_native(command, args = {}) {
  if (!shell_present) throw new Error(BROWSER_PREVIEW_MESSAGE);
  return invoke(command, args);
}
