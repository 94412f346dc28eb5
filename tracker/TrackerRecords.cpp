/*
 * Gives an association record its full initial state, and later restores it by clearing only as
 * many entries as the match counts report.
 */
#include "tracker/TrackerRecords.h"

#include <algorithm>
#include <cstring>

namespace ZQCF {

namespace {

// Entries [0, count) of a section back to box 0 and score 0.
void ClearSection(AssociationEntry* section, int32_t count)
{
    // Keeps the loop inside the section whatever the count holds: 75 clears 60 entries, -1 clears
    // none.
    const int n = std::clamp<int32_t>(count, 0, MOT_MAX_OBJECT_NUM);
    for (int i = 0; i < n; ++i) {
        std::memset(section[i].box, 0, sizeof section[i].box);
        section[i].score = 0.0f;
    }
}

}  // namespace

void InitAssociationRecord(AssociationRecord& record)
{
    std::memset(&record, 0, sizeof(record));
    // Must follow the memset, which zeroes these words too.
    for (int i = 0; i < MOT_MAX_OBJECT_NUM; ++i) {
        record.firstAssociation[i].reserved = -1;
        record.secondAssociation[i].reserved = -1;
        record.finalAssociation[i].reserved = -1;
    }
}

void ResetAssociationRecord(AssociationRecord& record)
{
    // The counts bound the clearing, so they are zeroed last; zeroed first, they would leave old
    // boxes and scores behind.
    ClearSection(record.firstAssociation, record.firstMatchCount);
    ClearSection(record.secondAssociation, record.secondMatchCount);
    ClearSection(record.finalAssociation, record.finalMatchCount);
    record.firstMatchCount = 0;
    record.secondMatchCount = 0;
    record.finalMatchCount = 0;
}

}  // namespace ZQCF
