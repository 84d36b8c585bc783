// Paper numbers of printer device modes to paper sizes in millimetres.
#pragma once
