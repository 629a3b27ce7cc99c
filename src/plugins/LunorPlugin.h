#pragma once

// The contract with plug-in modules is the plug-in kit's header (pluginkit/include), the one
// every module is built with. The program uses only its function types and calling
// conventions.
#define LUNOR_PLUGIN_TYPES_ONLY
#include <LunorPlugin.h>
