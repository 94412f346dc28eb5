// Records that cross between the frame driver and a class's tracker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZQCF {

// Entries per section of the association record, and the most
// first-association matches one update accepts.
constexpr int MOT_MAX_OBJECT_NUM = 60;

struct AssociationEntry {
    int32_t box[4];    // matched track's boxTlbr, each converted toward zero
    int32_t reserved;  // -1 from the frame driver; not written by the tracker
    float score;       // matched track's conf
};

// Filled by an update for diagnosis; entry k of a section is the k-th match
// of that association, in the order the matches are applied.
struct AssociationRecord {
    int32_t reserved0;
    AssociationEntry firstAssociation[MOT_MAX_OBJECT_NUM];
    int32_t reserved1;
    AssociationEntry secondAssociation[MOT_MAX_OBJECT_NUM];
    int32_t reserved2;
    AssociationEntry finalAssociation[MOT_MAX_OBJECT_NUM];
    int32_t firstMatchCount;
    int32_t secondMatchCount;
    int32_t finalMatchCount;
};

// The state in which a record is handed to an update: every byte zero
// except each entry's reserved word, which is -1.
void InitAssociationRecord(AssociationRecord& record);
// Brings a record an update has filled back to that state. An update writes
// only the first match-count entries of each section and never a reserved
// word, so undoing those is the whole reset.
void ResetAssociationRecord(AssociationRecord& record);

static_assert(sizeof(AssociationEntry) == 24, "six 32-bit words");
static_assert(offsetof(AssociationRecord, firstAssociation) == 4, "first section");
static_assert(offsetof(AssociationRecord, secondAssociation) == 4 + 24 * 60 + 4, "second section");
static_assert(offsetof(AssociationRecord, finalAssociation) == 2 * (4 + 24 * 60) + 4,
              "final section");
static_assert(offsetof(AssociationRecord, firstMatchCount) == 3 * (4 + 24 * 60), "match counts");
static_assert(sizeof(AssociationRecord) == 3 * (4 + 24 * 60) + 12, "whole record");

}  // namespace ZQCF
