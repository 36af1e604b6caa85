// Every process a test starts is ended when the test's Node process ends, however it ends
// (a failed assertion, an exception, Ctrl+C), so no display, portal or program outlives it.

const children = new Set();

/** Keeps `child` (a ChildProcess) or a plain pid to be ended at exit; returns it. */
export function track(child) {
  children.add(child);
  return child;
}

export function untrack(child) {
  children.delete(child);
}

function endAll() {
  for (const c of children) {
    try {
      if (typeof c === 'number') process.kill(c, 'SIGKILL');
      else if (c.exitCode === null && c.signalCode === null) c.kill('SIGKILL');
    } catch {
      // gone already
    }
  }
  children.clear();
}

process.on('exit', endAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    endAll();
    process.exit(128 + 2);
  });
}
