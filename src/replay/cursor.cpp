// Decoding a checked recording's runs, a tick at a time.
#include "replay/cursor.h"

#include "replay/byte_reader.h"

// Spends one tick of the current run, decoding a new run or block only when its counter is at
// zero.
InputBits ReplayCursor::next()
{
    ByteReader in{recording->bytes.data(), recording->bytes.size(), pos};
    if (run_left == 0) {
        if (block_left == 0) in.varint(block_left);
        std::uint32_t v = 0;
        in.varint(v);
        Run run = decode_run(v, block_left);
        run_keys = run.keys;
        run_left = run.length;
    }
    --run_left;
    --block_left;
    ++played;
    // Steps over the check to the next tick count or the trailer.
    if (block_left == 0) in.pos += block_check_size;
    pos = in.pos;
    return run_keys;
}
