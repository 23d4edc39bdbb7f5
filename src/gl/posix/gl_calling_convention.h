// GL's calling convention on Linux and in a browser: the platform's own, nothing to say.
#pragma once

#define GL_APIENTRY
