/*
 * Builds the data behind a grid browser and an annex check: a two-level tree of the year's grids,
 * the lists of annexes and pupils to choose from, and the choice of what to print. A line from
 * ListeAnnexesVerification, with or without a pupil from ElevesVerificationAnnexe, goes into
 * ChoixImpressionAnnexe. The results hold plain pointers to grids, attestations and pupils
 * obtained from the school or the grid list, so they are usable only while those objects exist.
 */
#include "pedagogy/GrillesEtAnnexes.h"

#include "core/GridCodes.h"
#include "internships/Class_Attestations.h"
#include "model/school/Class_Grille.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

// The header's extern declarations give these const strings external linkage; without that include
// they would be local to this source.
const QString kAnnexeNonChoisie = QStringLiteral("Veuillez choisir une attestation");
const QString kAnnexeSansEleve = QStringLiteral("Aucun élève ayant cet attestation n'a été trouvé.\n"
                                                "Veuillez choisir un élève dans la liste");

namespace {

// Ignores case first, then lets a case-sensitive comparison settle ties, so "AB" comes before "ab"
// and the order does not depend on how the texts arrived.
bool AvantTexteArbre(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

TArbreGrilles ArbreGrilles(const TEcole &ecole, TAllNewGrilles &grilles, int annee)
{
    TArbreGrilles arbre;
    QStringList paires;
    grilles.GetCodesEtudes(annee, paires);
    for (const QString &paire : std::as_const(paires)) {
        // A pair reads "class;grid". Without a semicolon the whole text is the class code and the
        // grid code is empty.
        const qsizetype pos = paire.indexOf(QLatin1Char(';'));
        const QString classeCode = pos < 0 ? paire : paire.left(pos);
        const QString grilleCode = pos < 0 ? QString() : paire.mid(pos + 1);
        TNewGrille *grille = grilles.FindByCode(classeCode, grilleCode);
        if (!grille || grille->GRILLE_CODE.trimmed().isEmpty())
            continue;
        QString texte = GridCodeToYearLabel(classeCode);
        if (texte.isEmpty())
            texte = classeCode;
        // Nodes are matched by label, not by class code, so two class codes with the same year
        // label share one node. CodesClasse receives only the code that opened the node.
        auto noeud = std::find_if(arbre.Noeuds.begin(), arbre.Noeuds.end(),
                                  [&texte](const TNoeudAnneeGrilles &n) { return n.Texte == texte; });
        if (noeud == arbre.Noeuds.end()) {
            arbre.Noeuds.append({texte, {}});
            // Fetched again because append may move the list's storage and invalidate the earlier
            // iterator.
            noeud = arbre.Noeuds.end() - 1;
            arbre.CodesClasse << classeCode;
        }
        QString code;
        ecole.GetCodeOptionGrille(grille->CLASSE_CODE, grille->GRILLE_CODE, code);
        noeud->Grilles.append({grille->GRILLE_CODE, code, grille});
    }
    // Sorting is left until the tree is complete. CodesClasse is not sorted with it, so its
    // indexes do not correspond to those of Noeuds.
    std::stable_sort(arbre.Noeuds.begin(), arbre.Noeuds.end(),
                     [](const TNoeudAnneeGrilles &a, const TNoeudAnneeGrilles &b) {
                         return AvantTexteArbre(a.Texte, b.Texte);
                     });
    for (TNoeudAnneeGrilles &n : arbre.Noeuds)
        std::stable_sort(
            n.Grilles.begin(), n.Grilles.end(),
            [](const TGrilleArbre &a, const TGrilleArbre &b) { return AvantTexteArbre(a.Texte, b.Texte); });
    return arbre;
}

QList<TLigneAnnexe> ListeAnnexesVerification(TEcole &ecole)
{
    QList<TLigneAnnexe> liste;
    for (const auto &[numero, attestation] : ecole.GetAttestations()->ListeAnnexesDistinctes())
        liste.append({numero, attestation->LIBELLE_COURT, attestation});
    static const char16_t *const kFixes[][2] = {
        {u"OA", u"AOA - Annexe 22"},
        {u"OB", u"AOB - Annexe 23"},
        {u"OC", u"AOC - Annexe 24"},
        {u"Cefa3", u"Cefa - AOC - Annexe Cefa3"},
        {u"Cefa3bis", u"Cefa - AOC (sous réserve) - Annexe Cefa3bis"},
    };
    for (const auto &f : kFixes)
        liste.append({QString::fromUtf16(f[0]), QString::fromUtf16(f[1]), nullptr});
    return liste;
}

QList<TEleveAnnexe> ElevesVerificationAnnexe(TEcole &ecole)
{
    QList<TEleveAnnexe> liste;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; classe && i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            if (!eleve || eleve->IsClasseDASPA())
                continue;
            liste.append({classe->ClasseCode + QLatin1Char(' ') + classe->SousClasse + QStringLiteral(" - ") +
                              eleve->GetNomPrenom(),
                          eleve});
        }
    }
    return liste;
}

// A given pupil is taken without checking that he holds the attestation, and all sessions are
// requested. A fixed line then filters on its own Numero with AttestationId 0. In the search
// without a pupil, AttestationId stays 0 and ToutesSessions false even when someone is found.
TImpressionAnnexe ChoixImpressionAnnexe(TEcole &ecole, const TLigneAnnexe &ligne, TEleve *eleve)
{
    TImpressionAnnexe r;
    if (eleve) {
        r.Eleve = eleve;
        r.ToutesSessions = true;
        r.Filtre = ligne.Attestation ? ligne.Attestation->NUMERO_ANNEXE : ligne.Numero;
        r.AttestationId = ligne.Attestation ? ligne.Attestation->Id : 0;
        return r;
    }
    if (!ligne.Attestation)
        return r;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; classe && i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (e && e->GetEtude().ATTESTATION_ID == ligne.Attestation->Id) {
                r.Eleve = e;
                r.Filtre = ligne.Attestation->NUMERO_ANNEXE;
                return r;
            }
        }
    }
    return r;
}
