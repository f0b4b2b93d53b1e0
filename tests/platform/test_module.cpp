// Loaded by the module tests by bare file name from the driver directory.
extern "C" int virella_test_answer() {
    return 42;
}
