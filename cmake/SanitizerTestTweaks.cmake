# Read by ctest after the discovered tests (sanitizer builds only).
# After this test draws its merged two-material mesh, LeakSanitizer's own thread-stopping tracer
# crashes at exit when ctest runs it (run by hand it passes). The test's checks still run under
# AddressSanitizer; only the leak check at its exit is off.
set_tests_properties(RenderGLTest.MaterialSlotOnePaintsTheSecondPart PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
