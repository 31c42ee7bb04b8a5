// The keyboard buffer: key words decoded by the device, waiting to be read.
// A fixed ring; when it is full the device leaves further input unread in the
// terminal, so nothing typed is lost.
#pragma once

constexpr int KEY_QUEUE_SIZE = 256;

struct KeyQueue {
    int words[KEY_QUEUE_SIZE];  // key words, never 0
    int head;                   // index of the oldest waiting word
    int count;                  // number of waiting words
};

extern KeyQueue key_queue;

// Room left, in key words.
int key_queue_room();

// Appends a key word; 0 and words arriving when the queue is full are dropped.
void key_queue_push(int word);

// The oldest waiting word, or 0 when none is waiting.
int key_queue_front();

// Removes the oldest waiting word, if any.
void key_queue_pop();
