// Signatures and calls of the generated field accessors, one set per shape
// (see CVRDCardFields.def). Used by CVRDCard.h for the declarations and by
// CVRDCardFields.cpp for the bodies and the name table.
#ifndef CVRDCARDFIELDMACROS_H
#define CVRDCARDFIELDMACROS_H

#define VRD_SIG_SET_VAL(N, T) N(T value)
#define VRD_SIG_SET_CH_VAL(N, T) N(uint32_t index, T value)
#define VRD_SIG_SET_VAL_CH(N, T) N(T value, uint32_t index)
#define VRD_SIG_GET_VAL(N, T) N(T& value)
#define VRD_SIG_GET_CH_VAL(N, T) N(uint32_t index, T& value)
#define VRD_SIG_GET_VAL_CH(N, T) N(T& value, uint32_t index)
#define VRD_SIG_PTR_VAL(N, T) N##Checked(T* value)
#define VRD_SIG_PTR_CH_VAL(N, T) N##Checked(uint32_t index, T* value)
#define VRD_SIG_PTR_VAL_CH(N, T) N##Checked(T* value, uint32_t index)

// Index of a shape's signature (VAL has none: index 0).
#define VRD_INDEX_VAL 0u
#define VRD_INDEX_CH_VAL index
#define VRD_INDEX_VAL_CH index

// Calls on card C with index I and value V, in the shape's argument order.
#define VRD_CALL_VAL(C, N, I, V) (C).N(V)
#define VRD_CALL_CH_VAL(C, N, I, V) (C).N(I, V)
#define VRD_CALL_VAL_CH(C, N, I, V) (C).N(V, I)

#endif
