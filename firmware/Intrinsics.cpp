// The compiler emits calls to memcpy and memset for aggregate copies and clears even in a
// freestanding build; the image has no C library, so they are provided here. String
// instructions keep the compiler from turning the bodies back into calls to themselves.
#include <stddef.h>

extern "C" void *memcpy(void *Destination, const void *Source, size_t Length) {
  void *Result = Destination;
  __asm__ volatile("rep movsb" : "+D"(Destination), "+S"(Source), "+c"(Length) : : "memory");
  return Result;
}

extern "C" void *memset(void *Buffer, int Value, size_t Length) {
  void *Result = Buffer;
  __asm__ volatile("rep stosb" : "+D"(Buffer), "+c"(Length) : "a"(Value) : "memory");
  return Result;
}
