/* The record a logging dispatcher library exports as the data symbol
 * "logging_dispatcher_descriptor", and the functions that pass between it and the
 * logging binding. Plain C, shared by the binding and the dispatcher. */
#ifndef VEXA_LOGGING_DISPATCHER_H
#define VEXA_LOGGING_DISPATCHER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOGGING_DISPATCHER_DESCRIPTOR_SYMBOL "logging_dispatcher_descriptor"

/* Handed back by the dispatcher during attach. */
/* Registers a logger name: sets the handle the dispatcher knows it by and its level. */
typedef void (*LoggingDispatcherRegisterFunction)(const char* name, uint32_t* handle,
                                                  uint32_t* level);
/* Receives one record; the text is valid only during the call. */
typedef void (*LoggingDispatcherRecordFunction)(uint32_t handle, uint32_t level,
                                                const char* text, int32_t value1,
                                                int32_t value2);

/* Handed to the dispatcher by the binding. */
/* The dispatcher detaches from the binding instance given at attach. */
typedef void (*LoggingDispatcherDetachCallback)(void* instance);
/* The dispatcher changed the level of a logger handle. */
typedef void (*LoggingDispatcherLevelCallback)(uint32_t handle, uint32_t level);

typedef struct LoggingDispatcherDescriptor {
    /* Fills *registerFunction and *recordFunction before it returns. */
    int32_t (*attach)(void* instance, LoggingDispatcherDetachCallback onDetach,
                      LoggingDispatcherLevelCallback onLevelChanged,
                      LoggingDispatcherRegisterFunction* registerFunction,
                      LoggingDispatcherRecordFunction* recordFunction);
    /* Called when the binding instance ends. */
    void (*detach)(void* instance);
} LoggingDispatcherDescriptor;

#ifdef __cplusplus
}
#endif

#endif
