# Read by ctest after the discovered tests: the tests that need the machine to
# themselves run alone, never beside others under ctest -j. The music kit's
# real-time test measures what an audio device pulls in real time; the
# exhaustive kernel test keeps every core busy for seconds.
set_tests_properties(
  MusicKit.DummyDriverPlaysAndHeardPositionTrailsTheMix
  KernelsExhaustive.EveryOperandPairMatchesReference
  PROPERTIES RUN_SERIAL TRUE)
