// The screen's configuration through RandR: read, put back, written as bytes and read from them.
#include "platform/x11/screen_configuration.h"

#include <cstring>

namespace {

// A CRTC's fixed part as the bytes carry it, its outputs after it.
struct CrtcRecord {
    RRCrtc crtc;
    RRMode mode;
    int x;
    int y;
    Rotation rotation;
    int output_count;
};

// Copies the value's bytes as they lie in memory, padding and native byte order included. Value
// must therefore be trivially copyable, and the reader must take the same types in the same order.
template <class Value>
void append(std::vector<std::uint8_t>& bytes, const Value& value)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Moves the position on only when a whole value was left; a failed call changes neither the
// position nor the value. The position thus never passes the end, and the subtraction cannot wrap.
template <class Value>
bool take(std::span<const std::uint8_t> bytes, std::size_t& at, Value& value)
{
    if (bytes.size() - at < sizeof value) return false;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return true;
}

ScreenConfiguration configuration(Display* display, XRRScreenResources* resources)
{
    ScreenConfiguration crtcs;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        // A CRTC that cannot be read is left out, so a later putting back does not touch it.
        if (info == nullptr) continue;
        // The outputs are copied here because the array belongs to info, which is freed next.
        crtcs.push_back({resources->crtcs[i], info->mode, info->x, info->y, info->rotation,
                         std::vector<RROutput>(info->outputs, info->outputs + info->noutput)});
        XRRFreeCrtcInfo(info);
    }
    return crtcs;
}

} // namespace

ScreenConfiguration read_screen_configuration(Display* display)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return {};
    ScreenConfiguration crtcs = configuration(display, resources);
    XRRFreeScreenResources(resources);
    return crtcs;
}

void put_back_screen_configuration(Display* display, const ScreenConfiguration& saved)
{
    if (saved.empty()) return;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return;
    ScreenConfiguration now = configuration(display, resources);
    for (const CrtcConfig& crtc : saved) {
        bool unchanged = false;
        // The comparison includes the CRTC's id, so only the same CRTC with the same contents
        // counts as unchanged. One that is missing from the present configuration is set too.
        for (const CrtcConfig& current : now) unchanged = unchanged || current == crtc;
        if (unchanged) continue;
        // A CRTC saved while off has no mode and no outputs, and the same call turns it off again.
        // Xlib's parameter lacks const, hence the cast.
        XRRSetCrtcConfig(display, resources, crtc.crtc, CurrentTime, crtc.x, crtc.y, crtc.mode, crtc.rotation,
                         const_cast<RROutput*>(crtc.outputs.data()), static_cast<int>(crtc.outputs.size()));
    }
    XRRFreeScreenResources(resources);
    XSync(display, False);
}

std::vector<std::uint8_t> configuration_bytes(const ScreenConfiguration& crtcs)
{
    std::vector<std::uint8_t> bytes;
    // Written as a size_t, the type that read_configuration_bytes takes first.
    append(bytes, crtcs.size());
    for (const CrtcConfig& crtc : crtcs) {
        append(bytes, CrtcRecord{crtc.crtc, crtc.mode, crtc.x, crtc.y, crtc.rotation,
                                 static_cast<int>(crtc.outputs.size())});
        for (RROutput output : crtc.outputs) append(bytes, output);
    }
    return bytes;
}

std::optional<ScreenConfiguration> read_configuration_bytes(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    std::size_t count = 0;
    if (!take(bytes, at, count)) return std::nullopt;
    ScreenConfiguration crtcs;
    CrtcRecord record{};
    // Nothing is reserved from the count. A count too large for the message ends in nullopt once
    // the bytes run out.
    while (crtcs.size() < count) {
        // The outputs are checked against the bytes left before the vector is made. With 16 bytes
        // left and 8-byte ids, two outputs pass and three are refused.
        if (!take(bytes, at, record) || record.output_count < 0 ||
            static_cast<std::size_t>(record.output_count) > (bytes.size() - at) / sizeof(RROutput))
            return std::nullopt;
        CrtcConfig crtc{record.crtc, record.mode, record.x, record.y, record.rotation,
                        std::vector<RROutput>(static_cast<std::size_t>(record.output_count))};
        // The check above leaves enough bytes for each of these, so the result needs no test.
        for (RROutput& output : crtc.outputs) take(bytes, at, output);
        crtcs.push_back(std::move(crtc));
    }
    // Bytes left over after the last CRTC make the message malformed as well.
    if (at != bytes.size()) return std::nullopt;
    return crtcs;
}
