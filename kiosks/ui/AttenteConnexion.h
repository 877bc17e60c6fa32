#pragma once

#include <QString>
#include <functional>

class TDataModule1;
class TFrmSplash;

// Connects `module`, trying again every `intervalMs` without a box until the
// server answers (a device stands alone: nobody would press it), the splash
// telling each attempt and the trace log each new cause under `nomBorne`.
// False only when `abandon` (given the attempts so far) says to stop first.
bool AttendConnexionBorne(TDataModule1 &module, TFrmSplash *splash, const QString &nomBorne, int intervalMs = 100,
                          const std::function<bool(int tentatives)> &abandon = {});
