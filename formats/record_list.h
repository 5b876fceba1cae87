// A doubly linked list of owned byte records: the archive directory and the
// packer's list of files to store.
#pragma once
#include <cstdint>

struct RecordNode {
    RecordNode* previous;
    RecordNode* next;
    void* data;          // the node's own copy of the record, from block_alloc mode 4
};

struct RecordList {
    RecordNode* head = nullptr;
    RecordNode* tail = nullptr;
    RecordNode* cursor = nullptr;   // node of the iteration in progress
};

// Copies size bytes into a new record and links it in front of before, or at
// the end when before is null. Returns 0 on success, 1 when no bytes were
// given, 2 when the copy could not be obtained, 3 when the node could not be.
int list_insert(RecordList* list, RecordNode* before, const void* bytes, int32_t size);

// Unlinks node and releases it with its record; a removed cursor moves to the
// following node, or to the preceding one when it was the last.
void list_remove(RecordList* list, RecordNode* node);

// Removes every node.
void list_clear(RecordList* list);

// Number of nodes.
int list_count(const RecordList* list);
