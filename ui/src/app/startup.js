// The page's first module: the start-up search leaves before React's renderer
// and the views are evaluated, so its answer (worked out ahead by the native
// side) crosses the bridge meanwhile. Imported from its own file, not the
// feature's index, so that nothing more is evaluated before it.
import { send_startup_search } from '../features/icons/startup_search.js';

send_startup_search();
