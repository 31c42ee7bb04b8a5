// The keyboard buffer: a fixed ring of key words.
#include "console/key_queue.h"

// Pushes write just past the newest word and pops advance head, so words leave in the order they
// came.
KeyQueue key_queue;

int key_queue_room()
{
    return KEY_QUEUE_SIZE - key_queue.count;
}

void key_queue_push(int word)
{
    if (word == 0 || key_queue.count == KEY_QUEUE_SIZE)
        return;
    // With head 250 and count 10 the slot is 260 % 256 = 4.
    key_queue.words[(key_queue.head + key_queue.count) % KEY_QUEUE_SIZE] = word;
    ++key_queue.count;
}

int key_queue_front()
{
    return key_queue.count ? key_queue.words[key_queue.head] : 0;
}

void key_queue_pop()
{
    if (key_queue.count) {
        key_queue.head = (key_queue.head + 1) % KEY_QUEUE_SIZE;
        --key_queue.count;
    }
}
