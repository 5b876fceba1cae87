// Doubly linked list of owned records; each record copy comes from the memory table.
#include "formats/record_list.h"

#include <cstdlib>
#include <cstring>

#include "framework/framework.h"

// Both allocations are made before any link changes, so each non-zero return leaves the list as it
// was.
int list_insert(RecordList* list, RecordNode* before, const void* bytes, int32_t size)
{
    if (bytes == nullptr) return 1;
    void* copy = block_alloc(size, 4);
    if (copy == nullptr) return 2;
    auto* node = static_cast<RecordNode*>(std::malloc(sizeof(RecordNode)));
    if (node == nullptr) {
        block_free(copy);
        return 3;
    }
    // block_alloc has already refused a negative size, so the conversion to size_t cannot wrap.
    std::memcpy(copy, bytes, static_cast<size_t>(size));
    node->data = copy;
    if (before == nullptr) {
        node->previous = list->tail;
        node->next = nullptr;
        if (list->tail != nullptr) list->tail->next = node;
        else list->head = node;
        list->tail = node;
        // Appending ends an iteration in progress, whereas inserting in front of the cursor's node
        // moves the cursor to the new node.
        list->cursor = nullptr;
    } else {
        node->previous = before->previous;
        node->next = before;
        if (before->previous != nullptr) before->previous->next = node;
        else list->head = node;
        before->previous = node;
        if (list->cursor == before) list->cursor = node;
    }
    return 0;
}

void list_remove(RecordList* list, RecordNode* node)
{
    if (node == nullptr || list->head == nullptr) return;
    // The cursor has to move while node's links can still be read; removing the only node leaves
    // it null.
    if (list->cursor == node) list->cursor = node->next != nullptr ? node->next : node->previous;
    if (node->previous != nullptr) node->previous->next = node->next;
    else list->head = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    else list->tail = node->previous;
    block_free(node->data);
    std::free(node);
}

void list_clear(RecordList* list)
{
    // Starting at the head, each removal moves the cursor to the following node; removing the last
    // one makes it null, which ends the loop.
    list->cursor = list->head;
    while (list->cursor != nullptr) list_remove(list, list->cursor);
}

int list_count(const RecordList* list)
{
    int count = 0;
    for (const RecordNode* node = list->head; node != nullptr; node = node->next) ++count;
    return count;
}
