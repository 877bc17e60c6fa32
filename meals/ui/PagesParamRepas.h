#pragma once

#include <QWidget>

class TEcole;

// The list pages of the meal settings form: services, meal holidays,
// restaurants and kiosk machines. Each page creates its collection when it
// is built and frees it with itself. The form sends the current page the
// administration toolbar's commands as window messages (6029 new, 6030 edit,
// 6031 delete, 6032 save, 6033 cancel, with QCoreApplication::sendEvent); the
// page keeps the mode they set (new, edit, browse after a save or a cancel).
// The restaurant and machine pages read their lists again each time they are
// shown.
enum class TPageParamRepas { Services, Conges, Restaurants, Machines };

QWidget *CreePageParamRepas(TPageParamRepas page, TEcole *ecole, QWidget *parent);
