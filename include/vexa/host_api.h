#ifndef VEXA_HOST_API_H
#define VEXA_HOST_API_H
/*
 * The C interface between the applets and the platform libraries:
 *   - the functions every applet library exports (the host loads the applet and calls them),
 *   - the functions of the host library grabhost5 that an applet binds by name with dlsym
 *     (a typedef `<name>_t` of each, for the binding table),
 *   - the hardware-applet runtime bitrun and the board access library vexa_hw, which the
 *     applets link.
 *
 * Several host functions and applet exports share one name and one prototype: their first
 * argument is a grabber handle. For the host it is the host's own grabber; for an applet it
 * is the address of the cell that holds the applet object. Both are `VexaGrabber*` here;
 * each side casts it to what it really is.
 *
 * Records keep the field order of the board's 32-bit records, with native widths: code
 * reads them by field name, never by byte offset.
 */

#include <stdint.h>

#if defined(__GNUC__)
#define VEXA_API __attribute__((visibility("default")))
#else
#define VEXA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- handles */

/* Opaque grabber handle (see above). */
typedef struct VexaGrabber VexaGrabber;

/* A board index; fits in 32 bits (Info hands it out through an int32 cell). */
typedef int32_t VexaBoardHandle;

/* A loaded hardware design of bitrun; 0 means none. Fits in 32 bits. */
typedef int32_t BitrunAppletHandle;

/* Board model code of the two-port CameraLink board, used to load a design file. */
#define VEXA_BOARD_MODEL_CODE 30017

/* ---------------------------------------------------------- value type codes */

#define VEXA_VALUE_INT32 1         /* 32-bit integer */
#define VEXA_VALUE_UINT32 2        /* 32-bit integer */
#define VEXA_VALUE_INT64 3         /* 64-bit integer */
#define VEXA_VALUE_UINT64 4        /* 64-bit integer */
#define VEXA_VALUE_DOUBLE 5        /* double */
#define VEXA_VALUE_TEXT 6          /* zero-terminated text in a caller's buffer */
#define VEXA_VALUE_STRING 22       /* pointer to a string handed out by the callee */
#define VEXA_VALUE_FIELD_BLOCK 4096   /* FieldValueBlock */
#define VEXA_VALUE_INDEXED 4098       /* IndexedValue */

/* A text design parameter holds at most VEXA_HOST_TEXT_CAPACITY - 1 bytes; a get with
 * VEXA_VALUE_TEXT writes at most VEXA_HOST_TEXT_CAPACITY bytes, terminator included.
 * A longer text given to a set is cut to that length. */
#define VEXA_HOST_TEXT_CAPACITY 256

/* ------------------------------------------------------------------ records */

/* One element of an array-valued parameter. */
typedef struct IndexedValue {
    int32_t value;
    uint32_t index;
} IndexedValue;

/* A run of elements of an array-valued parameter. valueType: 1, 2 for 32-bit elements,
 * 3, 4 for 64-bit elements, 5 for doubles. */
typedef struct FieldValueBlock {
    int32_t valueType;
    uint32_t firstIndex;
    uint32_t count;
    void* values;
} FieldValueBlock;

/* One event of a hardware design, as bitrun lists it. */
typedef struct EventDescriptor {
    const char* name;
    int32_t kind;
} EventDescriptor;

/* Node kinds of the parameter tree. */
#define VEXA_NODE_GROUP 0
#define VEXA_NODE_UINT32 1
#define VEXA_NODE_ENUM 3
#define VEXA_NODE_STRING 5
#define VEXA_NODE_DOUBLE 6
#define VEXA_NODE_INT_FIELD 7
#define VEXA_NODE_UINT64 9
#define VEXA_NODE_INT32 11
#define VEXA_NODE_INT64 12

/*
 * One node of the host's parameter tree of a design. The applets' own description nodes
 * are the same record with the same fields in the same order, so an applet hands its
 * nodes out through Fg_getParameterInfo as HostParameterInfoNode*.
 */
typedef struct HostParameterInfoNode HostParameterInfoNode;
struct HostParameterInfoNode {
    int32_t kind;           /* VEXA_NODE_* */
    int32_t indexInParent;  /* position in the parent's child array; 0 at top level */
    char* description;      /* group title or parameter label; never null */
    char* name;             /* parameter name; null for groups of the applets */
    int32_t accessMode;     /* 1 readable, 2 writable, 4 extra: 1 read-only, 7 read-write */
    int32_t attribute;
    int32_t visible;
    int32_t id;             /* parameter id; 0 for groups */
    union {
        struct {
            int32_t childCount;
            HostParameterInfoNode** children; /* childCount entries, null while empty */
            int32_t nextChildIndex;
        } category;
        struct { uint32_t min, max, inc; } u32;
        struct { int32_t min, max, inc; } i32;
        struct { uint64_t min, max, inc; } u64;
        struct { int64_t min, max, inc; } i64;
        struct { double min, max, inc; } dbl;
        struct {
            int32_t count;
            char** names;          /* count entries: display texts */
            int32_t* values;       /* count entries */
            void* unused1;
            void* unused2;
            char** descriptions;   /* count entries: symbolic names, each may be null */
        } enumeration;
        struct {
            int32_t unused;
            char* initial;         /* initial text or null */
        } string;
        struct {
            int32_t min, max, count, zero, minAgain;
        } intField;
    } value;
    HostParameterInfoNode* next;     /* groups: the next group at the same level, or null */
    HostParameterInfoNode* previous; /* top-level groups of the applets: the newer one */
    int32_t depth;                   /* groups: 0 at top level, parent's depth + 1 below */
    char* parentName;
    char* unit;                      /* unit text or null */
    int32_t slot;
};

/* ------------------------------------------------------ applet library exports */

/* Creates the applet object on a board; error may be null. */
VEXA_API void* Std_entry(VexaBoardHandle boardHandle, int* error, int initFlags);
/* Information without an object; value and address may be null. */
VEXA_API int Info(int32_t query, uint32_t index, int32_t parameter, void* value,
                  const void** address);

/* ------------------------- functions shared by name by the host and the applets */

VEXA_API int Fg_getAppletId(VexaGrabber* grabber, int32_t word);
VEXA_API int Fg_setParameter(VexaGrabber* grabber, int32_t id, const void* value, uint32_t dma);
VEXA_API int Fg_getParameter(VexaGrabber* grabber, int32_t id, void* value, uint32_t dma);
VEXA_API int Fg_setParameterWithType(VexaGrabber* grabber, int32_t id, const void* value,
                                     uint32_t dma, int32_t type);
VEXA_API int Fg_getParameterWithType(VexaGrabber* grabber, int32_t id, void* value,
                                     uint32_t dma, int32_t type);
VEXA_API int Fg_freeParameterStringWithType(VexaGrabber* grabber, int32_t id, void* value,
                                            uint32_t dma, int32_t type);
VEXA_API int Fg_getNrOfParameter(VexaGrabber* grabber);
VEXA_API const char* Fg_getParameterName(VexaGrabber* grabber, int32_t index);
VEXA_API int Fg_getParameterId(VexaGrabber* grabber, int32_t index);
/* Host: id of a design parameter, 1 or more; 0 or less for an unknown name. */
VEXA_API int Fg_getParameterIdByName(VexaGrabber* grabber, const char* name);
/* Host: root of the design's parameter tree (the first top-level group). */
VEXA_API HostParameterInfoNode* Fg_getParameterInfo(VexaGrabber* grabber, int32_t port);
VEXA_API int Fg_getParameterInfoXML(VexaGrabber* grabber, int32_t port, char* buffer,
                                    unsigned int* length);
VEXA_API int Fg_saveConfig(VexaGrabber* grabber, const char* file);
VEXA_API int Fg_loadConfig(VexaGrabber* grabber, const char* file);
VEXA_API uint64_t Fg_getEventMask(VexaGrabber* grabber, const char* name);
VEXA_API const char* Fg_getEventName(VexaGrabber* grabber, uint64_t mask);
VEXA_API int Fg_Acquire(VexaGrabber* grabber, uint32_t dma, int32_t pictureCount);
VEXA_API int Fg_stopAcquire(VexaGrabber* grabber, uint32_t dma);
VEXA_API int Fg_AcquireEx(VexaGrabber* grabber, uint32_t dma, int32_t pictureCount,
                          int32_t flags, void* memory);
VEXA_API int Fg_stopAcquireEx(VexaGrabber* grabber, uint32_t dma, void* memory, int32_t flags);
VEXA_API int Fg_getLastPicNumberEx(VexaGrabber* grabber, uint32_t dma, void* memory);
VEXA_API int Fg_getLastPicNumberBlockingEx(VexaGrabber* grabber, int32_t picture, uint32_t dma,
                                           int32_t timeout, void* memory);
VEXA_API int Fg_getStatusEx(VexaGrabber* grabber, int32_t param, int32_t data, uint32_t dma,
                            void* memory);
VEXA_API int Fg_getLastErrorNumber(VexaGrabber* grabber);
VEXA_API int Fg_FreeGrabber(VexaGrabber* grabber);
VEXA_API void* Fg_AllocShading(VexaGrabber* grabber, int32_t set, uint32_t dma);
VEXA_API int Fg_FreeShading(VexaGrabber* grabber, void* shading);
VEXA_API int Shad_GetAccess(VexaGrabber* grabber, void* shading);
VEXA_API int Shad_FreeAccess(VexaGrabber* grabber, void* shading);
VEXA_API int Shad_GetMaxLine(VexaGrabber* grabber, void* shading);
VEXA_API int Shad_SetSubValueLine(VexaGrabber* grabber, void* shading, int32_t x,
                                  int32_t channel, float sub);
VEXA_API int Shad_SetMultValueLine(VexaGrabber* grabber, void* shading, int32_t x,
                                   int32_t channel, float mult);
VEXA_API int Shad_SetFixedPatternNoiseLine(VexaGrabber* grabber, void* shading, int32_t x,
                                           int32_t channel, int32_t on);
VEXA_API int Shad_WriteActLine(VexaGrabber* grabber, void* shading, int32_t line);

/* --------------------------------------------------- host-only functions */

/* Opens a host grabber on a loaded design; null on failure (see Fg_getLastErrorNumber(null)). */
VEXA_API VexaGrabber* Fg_InitHandleSlaveAware(const char* hapName, VexaBoardHandle boardHandle,
                                              BitrunAppletHandle appletHandle, int32_t initFlags);
VEXA_API VexaGrabber* Fg_InitHandle(const char* hapName, VexaBoardHandle boardHandle,
                                    BitrunAppletHandle appletHandle);

/* Pointer types of the host functions, for binding them by name. */
typedef int (*Fg_getAppletId_t)(VexaGrabber*, int32_t);
typedef int (*Fg_setParameter_t)(VexaGrabber*, int32_t, const void*, uint32_t);
typedef int (*Fg_getParameter_t)(VexaGrabber*, int32_t, void*, uint32_t);
typedef int (*Fg_setParameterWithType_t)(VexaGrabber* host, int32_t id, const void* value,
                                         uint32_t dma, int32_t type);
typedef int (*Fg_getParameterWithType_t)(VexaGrabber* host, int32_t id, void* value,
                                         uint32_t dma, int32_t type);
typedef int (*Fg_freeParameterStringWithType_t)(VexaGrabber* host, int32_t id, void* value,
                                                uint32_t dma, int32_t type);
typedef int (*Fg_getParameterIdByName_t)(VexaGrabber* host, const char* name);
typedef HostParameterInfoNode* (*Fg_getParameterInfo_t)(VexaGrabber* host, int32_t port);
typedef int (*Fg_saveConfig_t)(VexaGrabber* host, const char* file);
typedef int (*Fg_loadConfig_t)(VexaGrabber* host, const char* file);
typedef int (*Fg_Acquire_t)(VexaGrabber*, uint32_t, int32_t);
typedef int (*Fg_stopAcquire_t)(VexaGrabber*, uint32_t);
typedef int (*Fg_AcquireEx_t)(VexaGrabber*, uint32_t, int32_t, int32_t, void*);
typedef int (*Fg_stopAcquireEx_t)(VexaGrabber*, uint32_t, void*, int32_t);
typedef int (*Fg_getLastPicNumberEx_t)(VexaGrabber*, uint32_t, void*);
typedef int (*Fg_getLastPicNumberBlockingEx_t)(VexaGrabber*, int32_t, uint32_t, int32_t, void*);
typedef int (*Fg_getStatusEx_t)(VexaGrabber*, int32_t, int32_t, uint32_t, void*);
typedef int (*Fg_getLastErrorNumber_t)(VexaGrabber* host);
typedef int (*Fg_FreeGrabber_t)(VexaGrabber* host);
typedef void* (*Fg_AllocShading_t)(VexaGrabber*, int32_t, uint32_t);
typedef int (*Fg_FreeShading_t)(VexaGrabber*, void*);
typedef int (*Shad_GetAccess_t)(VexaGrabber*, void*);
typedef int (*Shad_FreeAccess_t)(VexaGrabber*, void*);
typedef int (*Shad_GetMaxLine_t)(VexaGrabber*, void*);
typedef int (*Shad_SetSubValueLine_t)(VexaGrabber*, void*, int32_t, int32_t, float);
typedef int (*Shad_SetMultValueLine_t)(VexaGrabber*, void*, int32_t, int32_t, float);
typedef int (*Shad_SetFixedPatternNoiseLine_t)(VexaGrabber*, void*, int32_t, int32_t, int32_t);
typedef int (*Shad_WriteActLine_t)(VexaGrabber*, void*, int32_t);
typedef VexaGrabber* (*Fg_InitHandleSlaveAware_t)(const char* hapName, VexaBoardHandle board,
                                                  BitrunAppletHandle applet, int32_t initFlags);
typedef VexaGrabber* (*Fg_InitHandle_t)(const char* hapName, VexaBoardHandle board,
                                        BitrunAppletHandle applet);

/* ------------------------------------------------------- bitrun (linked) */

/* Loads a design image (the design text); flags are kept for the board and unread.
 * Returns a handle of 1 or more, 0 on failure. The image is copied. */
VEXA_API BitrunAppletHandle bitrun_loadAppletFromMemory(const void* image, uint32_t size,
                                                        int32_t flags);
/* Loads a design file; a bare name is resolved against the working directory. The board
 * model code must be VEXA_BOARD_MODEL_CODE. Returns a handle or 0. */
VEXA_API BitrunAppletHandle bitrun_loadAppletFromFile(const char* fileName,
                                                      int32_t boardModelCode, int32_t flags);
/* Releases a loaded design: 0, or -1 for a handle that is not loaded. */
VEXA_API int32_t bitrun_releaseApplet(BitrunAppletHandle applet);
/* Number of registers of the design; -1 for an unknown handle. */
VEXA_API int32_t bitrun_getRegisterCount(BitrunAppletHandle applet);
/* Name of register number 1 to count; null outside that range. Valid until release. */
VEXA_API const char* bitrun_getRegisterName(BitrunAppletHandle applet, int32_t number);
/* Register id of a name; -1 when unknown. */
VEXA_API int32_t bitrun_getRegisterIdByName(BitrunAppletHandle applet, const char* name);
/* Bit width of a register id; 0 when unknown. */
VEXA_API int32_t bitrun_getRegisterBitWidth(BitrunAppletHandle applet, int32_t registerId);
/* Non-zero when the register is writable; 0 when read-only or unknown. */
VEXA_API int32_t bitrun_isRegisterWritable(BitrunAppletHandle applet, int32_t registerId);
/* Event of the design at an index from 0; null past the last. Valid until release. */
VEXA_API const EventDescriptor* bitrun_getEventDescriptor(BitrunAppletHandle applet,
                                                          int32_t index);

typedef BitrunAppletHandle (*bitrun_loadAppletFromMemory_t)(const void*, uint32_t, int32_t);
typedef BitrunAppletHandle (*bitrun_loadAppletFromFile_t)(const char*, int32_t, int32_t);
typedef int32_t (*bitrun_releaseApplet_t)(BitrunAppletHandle);
typedef int32_t (*bitrun_getRegisterCount_t)(BitrunAppletHandle);
typedef const char* (*bitrun_getRegisterName_t)(BitrunAppletHandle, int32_t);
typedef int32_t (*bitrun_getRegisterIdByName_t)(BitrunAppletHandle, const char*);
typedef int32_t (*bitrun_getRegisterBitWidth_t)(BitrunAppletHandle, int32_t);
typedef int32_t (*bitrun_isRegisterWritable_t)(BitrunAppletHandle, int32_t);
typedef const EventDescriptor* (*bitrun_getEventDescriptor_t)(BitrunAppletHandle, int32_t);

/* ----------------------------------------------------- vexa_hw (linked) */

/* Writes a board register: low word, and high word for registers wider than 32 bits.
 * 0, or a negative code. */
VEXA_API int32_t vexa_hw_writeRegister(VexaBoardHandle board, int32_t registerId, uint32_t low,
                                       uint32_t high);
/* Reads a board register into *value: 0, or a negative code with *value untouched. */
VEXA_API int32_t vexa_hw_readRegister(VexaBoardHandle board, int32_t registerId,
                                      uint64_t* value);

typedef int32_t (*vexa_hw_writeRegister_t)(VexaBoardHandle, int32_t, uint32_t, uint32_t);
typedef int32_t (*vexa_hw_readRegister_t)(VexaBoardHandle, int32_t, uint64_t*);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VEXA_HOST_API_H */
