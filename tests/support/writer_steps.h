// The names of the writer's steps, as the tests and the test build of the game give them.
#pragma once

#include <string_view>

#include "replay/writer.h"

inline constexpr WriterStep every_writer_step[] = {
    WriterStep::partial_made,  WriterStep::partial_complete, WriterStep::compact_written,
    WriterStep::compact_named, WriterStep::partial_checked,  WriterStep::partial_removed,
};

inline std::string_view step_name(WriterStep step)
{
    switch (step) {
    case WriterStep::partial_made: return "partial_made";
    case WriterStep::partial_complete: return "partial_complete";
    case WriterStep::compact_written: return "compact_written";
    case WriterStep::compact_named: return "compact_named";
    case WriterStep::partial_checked: return "partial_checked";
    case WriterStep::partial_removed: return "partial_removed";
    }
    return "?";
}
