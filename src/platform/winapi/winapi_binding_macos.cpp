// macOS: SWELL's lookup comes from the application delegate, [[NSApp delegate]
// swellGetAPPAPIFunc]. Apart from winapi_binding.cpp because the Objective-C runtime declares
// its own BOOL.
#include <objc/message.h>
#include <objc/runtime.h>

void* ApplicationSwellLookup() {
  // Each send is objc_msgSend cast to its exact type.
  using SendObject = id (*)(id, SEL);
  using SendResponds = BOOL (*)(id, SEL, SEL);
  using SendLookup = void* (*)(id, SEL);
  Class applicationClass = objc_getClass("NSApplication");
  if (applicationClass == nullptr) return nullptr;
  id application = reinterpret_cast<SendObject>(objc_msgSend)(
      reinterpret_cast<id>(applicationClass), sel_registerName("sharedApplication"));
  if (application == nullptr) return nullptr;
  id delegate =
      reinterpret_cast<SendObject>(objc_msgSend)(application, sel_registerName("delegate"));
  SEL getLookup = sel_registerName("swellGetAPPAPIFunc");
  if (delegate == nullptr || !reinterpret_cast<SendResponds>(objc_msgSend)(
                                 delegate, sel_registerName("respondsToSelector:"), getLookup)) {
    return nullptr;
  }
  return reinterpret_cast<SendLookup>(objc_msgSend)(delegate, getLookup);
}
