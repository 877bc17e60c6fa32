#pragma once

// What the meal and childcare accounting recaps compute and print alike:
// the bank lines nobody claims, the other-year row, the variables, the
// report name, the detailed recap's sections and rows, and the layouts of
// the summary and the detailed recap. Each module keeps its own captions,
// widths and node names.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/Class_Extraits.h"
#include "fees/DocumentsCompte.h"
#include "fees/RecapComptable.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The lines of `lignes` dated in the days `debut` to `fin` (both whole), not
// ignored, that `attribuee` does not claim, in the list's order.
QList<const TExtrait *> LignesNonAttribueesRecap(const TExtraits &lignes, TDateTime debut, TDateTime fin,
                                                 const std::function<bool(const TExtrait &)> &attribuee);

// `nonAttribue` (its kind and caption set) gets a row per line of
// `lignes`, the bank money nobody claims, and is appended when it has rows;
// `autreAnnee` gets `recap.AutreAnnee` by bank transfer, appended when it
// is not 0. `recap.NonAttribue` is set.
template <class TRecap, class TSection>
void AjouteSectionsBancairesRecap(TRecap &recap, TSection nonAttribue, TSection autreAnnee,
                                  const QList<const TExtrait *> &lignes)
{
    for (const TExtrait *x : lignes) {
        typename decltype(nonAttribue.Lignes)::value_type l;
        l.Libelle = x->DONNEUR_ORDRE;
        l.Extrait = x;
        l.Totaux.Virement = x->MONTANT;
        l.Totaux.Total = x->MONTANT;
        nonAttribue.Totaux.Ajoute(l.Totaux);
        nonAttribue.Lignes.append(l);
    }
    recap.NonAttribue = nonAttribue.Totaux.Total;
    if (!nonAttribue.Lignes.isEmpty())
        recap.Sections.append(nonAttribue);
    if (!recap.AutreAnnee.IsZero()) {
        autreAnnee.Totaux.Virement = recap.AutreAnnee;
        autreAnnee.Totaux.Total = recap.AutreAnnee;
        recap.Sections.append(autreAnnee);
    }
}

// "Implantation", "NomEcole", "DateDocument", "P1", "P2", "AnneeScolaire";
// the dates through `date` (the modules do not write them alike).
QStringList VariablesRecapComptable(TDateTime debut, TDateTime fin, const QString &anneeScolaire,
                                    const QString &implantation, TDateTime aujourdhui,
                                    QString (*date)(TDateTime));
// "Récapitulatif des paiements du <d> au <f>".
QString NomRecapComptable(TDateTime debut, TDateTime fin);
// The summary's root repeats the variables but the site.
void CopieVariablesRecapComptable(TNoeudDocumentCompte &racine, const QStringList &variables);

// Prefix "TotPaye", "TotLiquide", "TotVirement" and, when asked, "TotTransfert".
template <class TTotaux>
void ValeursTotauxRecapComptable(TNoeudDocumentCompte &n, const QString &prefixe, const TTotaux &t,
                                 bool transfert)
{
    SetNodeValue(n, prefixe + QStringLiteral("TotPaye"), MontantRecapComptable(t.Total));
    SetNodeValue(n, prefixe + QStringLiteral("TotLiquide"), MontantRecapComptable(t.Liquide));
    SetNodeValue(n, prefixe + QStringLiteral("TotVirement"), MontantRecapComptable(t.Virement));
    if (transfert)
        SetNodeValue(n, prefixe + QStringLiteral("TotTransfert"), MontantRecapComptable(t.Transfert));
}

// The column titles given in the order T1, T2, T6, T3, T4, T5.
void TitresRecapComptable(TNoeudDocumentCompte &n, const QStringList &titres);

// A section of the detailed recap: its title "REPAS", its totals prefixed
// "Repas" and its column titles.
template <class TTotaux>
TNoeudDocumentCompte &SectionRecapComptable(TDocumentCompte &doc, const QString &noeud, const QString &titre,
                                            const TTotaux &t, bool transfert, const QStringList &titres)
{
    TNoeudDocumentCompte &n = doc.AjouteEleve(noeud);
    SetNodeValue(n, QStringLiteral("REPAS"), titre);
    ValeursTotauxRecapComptable(n, QStringLiteral("Repas"), t, transfert);
    TitresRecapComptable(n, titres);
    return n;
}

// A row of a section: "Eleve" and its totals prefixed "Eleve".
template <class TTotaux>
TNoeudDocumentCompte &LigneRecapComptable(TNoeudDocumentCompte &section, const QString &noeud,
                                          const QString &libelle, const TTotaux &t, bool transfert)
{
    TNoeudDocumentCompte &e = section.Ajoute(noeud);
    SetNodeValue(e, QStringLiteral("Eleve"), libelle);
    ValeursTotauxRecapComptable(e, QStringLiteral("Eleve"), t, transfert);
    return e;
}

// A framed or plain text of the recaps' layouts, not wrapped.
QJsonObject MemoRecapComptable(const QString &texte, double x, double y, double l, double h, double taille,
                               bool gras = false, const QString &alignement = QString(), bool cadre = false);
// The page footer: `gauche` at the left, the page number at the right.
QJsonArray PiedRecapComptable(double largeur, const QString &gauche);

// The summary "DocEcran" (title `titre`, first column `libelle` of
// `largeurLibelle`, four amounts of `largeurMontant`) and the detailed
// recap "DocRecap2".
QByteArray ModeleEcranRecapComptable(const QString &titre, const QString &libelle, double largeurLibelle,
                                     double largeurMontant);
QByteArray ModeleDetailleRecapComptable(const QString &titre);
