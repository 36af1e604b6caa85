// What the end-to-end tests need of the machine. Without an X server package they cannot run at
// all and end with ctest's skip code; any other missing piece is a failure of the set-up.

import { have } from './xdisplay.mjs';

if (!have('Xvfb')) {
  console.log('e2e: skipped: this machine has no X server (Xvfb); scripts/setup.sh installs it');
  process.exit(77);
}
for (const tool of ['xdotool', 'sqlite3']) {
  if (!have(tool)) throw new Error(`e2e: ${tool} is missing; run scripts/setup.sh`);
}
if (typeof WebSocket !== 'function') throw new Error('e2e: this Node has no WebSocket (run it with --experimental-websocket)');
