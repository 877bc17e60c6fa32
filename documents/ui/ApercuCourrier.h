#pragma once

#include "platform/report/ReportTemplate.h"
#include "shell/WindowMessages.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QTextDocument;
class TRapport2;

// What the letter windows (the user documents, the fee and the meal
// templates) share besides their editor: the preview of the letter being
// edited and the administration toolbar's dispatch.

// ---- Preview templates, in millimetres

TReportView MemoApercuCourrier(const QString &name, double x, double y, double width, double height,
                               const QString &text, int size = 10, bool bold = false,
                               Qt::Alignment align = Qt::AlignLeft);
// The page header of the school's letterhead: logo "MyLogo", name, address,
// locality and telephone.
TReportBand BandeEnTeteEcole(double hauteur);
// The record's band "MasterData1" over "MasterDataSet".
TReportBand BandeCourrier(double hauteur);
// The letter's text "MyRTF0", the page's width from 40 mm down, stretched.
TReportView TexteApercuCourrier(double hauteur);
// "Document de rappel" on one A4 page with margins of 15 and 12 mm.
QByteArray ModeleApercuCourrier(const QList<TReportBand> &bandes);

// ---- The preview

// The salutation of an address block from the record's Sexe and IsMajeur.
using TSalutationCourrier = QString (*)(const QString &sexe, const QString &isMajeur);

// The report "Document de rappel" over `modele`: the editor's text, saved or
// not, and one record `noeud` with `valeurs`. Its address views
// ("Coordonnee...") print only when the record's COORDONNEE is "1"; with a
// salutation, their [MyMonsieurOuMadame] is the record's.
std::unique_ptr<TRapport2> ApercuCourrier(const QByteArray &modele, const QTextDocument &texte,
                                          const QString &noeud, const QList<QPair<QString, QString>> &valeurs,
                                          TSalutationCourrier salutation = nullptr);

// ---- The administration toolbar

// Messages 6029 to 6033 to the window's Nouveau, Modifier, Supprimer,
// Enregistrer and Annuler; 6026 to its Apercu while it is shown (the print
// button asks every window). False for any other event.
template <class TFenetre> bool CommandeBarreCourrier(TFenetre &fenetre, QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_NOUVEAU:
        fenetre.Nouveau();
        return true;
    case MSG_MODIFIER:
        fenetre.Modifier();
        return true;
    case MSG_SUPPRIMER:
        fenetre.Supprimer();
        return true;
    case MSG_ENREGISTRER:
        fenetre.Enregistrer();
        return true;
    case MSG_ANNULER:
        fenetre.Annuler();
        return true;
    case MSG_IMPRESSION:
        if (fenetre.isVisible())
            fenetre.Apercu();
        return true;
    default:
        return false;
    }
}
