import { defineConfig } from 'vitest/config';

// Browser tests of the built page (npm run build first); see e2e/support/harness.ts.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 60000,
    hookTimeout: 60000,
    pool: 'forks',
    maxWorkers: 2,
    minWorkers: 1,
  },
});
