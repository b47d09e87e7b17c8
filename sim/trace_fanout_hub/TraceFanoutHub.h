/* Test-control interface of the stand-in logging dispatcher "trace-fanout-hub".
 * The dispatcher itself is reached through its exported record
 * "logging_dispatcher_descriptor" (LoggingDispatcher.h). */
#ifndef TRACE_FANOUT_HUB_H
#define TRACE_FANOUT_HUB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Level handed out for the name at its next registration (the hub's default is 0, or
 * TRACE_FANOUT_HUB_LEVEL). Answers the name's handle. */
uint32_t tfh_set_level(const char* name, uint32_t level);
/* Makes `name` share the handle of `existing` (registering `existing` when new).
 * Answers the shared handle, 0 for a null name. */
uint32_t tfh_share_handle(const char* name, const char* existing);
/* The handle of a name, registering it when new; 0 for a null name. */
uint32_t tfh_handle_of(const char* name);

/* Keeps (non-zero) or stops keeping (0) every record in the capture list. Off at load. */
void tfh_capture(int on);
size_t tfh_captured_count(void);
/* Copies record `index` (level, logger name, text; texts cut to fit and zero-terminated).
 * Answers 0, or -1 when there is no such record. Null out pointers are skipped. */
int tfh_captured_record(size_t index, uint32_t* level, char* name, size_t nameSize,
                        char* text, size_t textSize);

/* Tells every attached binding that the handle's level is now `level`. */
void tfh_trigger_level_change(uint32_t handle, uint32_t level);
/* Detaches every attached binding through its detach callback. */
void tfh_trigger_detach(void);
size_t tfh_attached_count(void);

/* Empties the capture list. */
void tfh_clear(void);

#ifdef __cplusplus
}
#endif

#endif
