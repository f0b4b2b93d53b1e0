// A library that is no port driver: it exports none of the contract's entry points.
extern "C" int not_a_driver(void) {
    return 1;
}
