// Runs the given test files of the web suite all at once, each in a process of its own, reporting TAP.
// node --test runs one file at a time on two cores; these wait on the
// browser and the clock more than they use the processor. Exits with 1
// when a test fails.
'use strict';

const path = require('node:path');
const { run } = require('node:test');
const { tap } = require('node:test/reporters');

const files = process.argv.slice(2).map((file) => path.resolve(file));
const tests = run({ files, concurrency: files.length });
tests.on('test:fail', () => {
  process.exitCode = 1;
});
tests.compose(tap).pipe(process.stdout);
