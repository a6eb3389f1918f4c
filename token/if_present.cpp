// The operations whose "not found" is a routine answer for their callers.
#include "token/board_ops.h"
#include "token/messages.h"
#include "token/rt_error.h"

namespace {

// Runs the operation; an rtError with NOT_FOUND's code becomes an empty
// result, any other exception passes on.
template <typename Operation>
auto unlessNotFound(Operation operation) -> std::optional<decltype(operation())>
{
    try {
        return operation();
    } catch (const rtError& error) {
        if (error.code != NOT_FOUND.code) {
            throw;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint16_t> findSlotIfPresent(const TokenPath& path)
{
    return unlessNotFound([&] { return findSlot(path); });
}

std::optional<std::uint32_t> readDataFileIfPresent(const TokenPath& path, std::uint8_t* buffer,
                                                   std::uint32_t capacity, std::uint16_t slot)
{
    return unlessNotFound([&] { return readDataFile(path, buffer, capacity, slot); });
}

bool deleteObjectIfPresent(const TokenPath& path, std::uint16_t slot)
{
    return unlessNotFound([&] { return deleteObject(path, slot); }).has_value();
}
