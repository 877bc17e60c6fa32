#pragma once

#include <QIcon>
#include <QList>

// The picture lists shared by the windows. Windows pick a picture by its
// index in a list, so an index keeps its meaning once given; the pictures
// are drawn once, when a list is first asked for (a GUI application must
// exist by then). Index 0 of the evaluation lists draws nothing.

// 16 x 16: state pictures of the tree grids and the grids' picture cells.
const QList<QIcon> &img16();
// 16 x 16: the program's own pictures (ticks, synchronisation states).
const QList<QIcon> &imgQuio16();
// 19 x 19: the competence-evaluation codes, picture n for code n (1 "A",
// 2 "EC+", 3 "EC", 4 "EC-", 5 "NA", 6 "CM", 7 "/").
const QList<QIcon> &imageEval1();
// 21 x 19: the PIA statuses, 1 acquired, 2 being acquired, 3 not acquired.
const QList<QIcon> &imageEval2();
// 66 x 17: the same statuses for the wider single-column layout.
const QList<QIcon> &imageEval3();
// 21 x 19: the DASPA competence results 1 ("NE") to 5 ("++").
const QList<QIcon> &imageEval5();

// The indexes the windows use.
namespace ImagesPartagees {
enum : int {
    // img16
    kDateLibre = 3,
    kFait = 5,
    kRefuse = 8,
    kAggravation = 9,
    kCourrier = 11,
    kAjourne = 14, // also "carried out" in the schedule grid
    kNonAjourne = 15,
    kPeriodeFermee = 17, // an empty box: closed period
    kPeriodeOuverte = 18, // a ticked box: open or published period, carried out
    kDiffere = 22,
    kNbImg16 = 23,
    // imgQuio16
    kCoche = 5,
    kCroix = 6,
    kIntrouvable = 7,
    kCoteRefusee = 8,
    kSynchronisation = 13,
    kErreur = 14,
    kCadenas = 15,
    kNbImgQuio16 = 16,
};
} // namespace ImagesPartagees
