// Prepended to the forms' test program for Node: the program runs on the
// headless host (there is no page), and ZL_SIMD from Node's environment
// reaches it, so the tests can run at a forced level as natively.
Module['preRun'] = [function () {
  ENV['ZL_HOST'] = 'headless';
  if (process.env['ZL_SIMD'] !== undefined) ENV['ZL_SIMD'] = process.env['ZL_SIMD'];
}];
