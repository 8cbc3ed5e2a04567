// DllRegisterServer of the stand-in control: answers KAVREL_TTF16_REGISTER_RESULT (a decimal
// number, 0 when unset), so a test can make the registration refuse.
#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() {
    const char* v = std::getenv("KAVREL_TTF16_REGISTER_RESULT");
    return v ? static_cast<int32_t>(std::strtol(v, nullptr, 10)) : 0;
}
