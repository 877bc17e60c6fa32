/*
 * Decides which result panels show, from the school year, the class, the card's model and whether
 * it is a deliberation. PanneauxVisibles asks the two other functions first and derives further
 * flags from their answers, with the plain result panel as the fallback.
 */
#include "reportcard/PanneauxResultats.h"

#include "core/BulletinModelFamilies.h"

#include <QStringList>

bool MoyennesParEnsemble(int typeTotal, int modele)
{
    return typeTotal == 2 || (typeTotal == 6 && modele == 33);
}

bool PanneauAttestationVisible(const TSituationPanneaux& s)
{
    if (!s.deliberation)
        return false;
    const QString& code = s.classeCode;
    // Each rule below overwrites the answer of those above, so their order matters: "R DQ 5 P" in
    // class year 5, without article45, is hidden by the class-year test, then shown again from
    // 2023.
    bool visible = s.anneeScolaire >= 2008;
    static const QStringList sansAttestation{"1 D4 1 P", "1 D4 2 P", "1 D4 3 P", "1 D4 3C P"};
    if (sansAttestation.contains(code))
        visible = false;
    static const QStringList degreSpecifique{"S20", "1 DQ C2D P", "1 DQ C2D T", "1 D2 3 SDO",
                                             "1 DQ 4 P", "1 DQ 4 TQ", "1 DQ 5 P", "1 DQ 5 TQ",
                                             "R DQ 4 P", "R D3 P 45", "R D2 P 45"};
    if (s.niveauClasse != 1 && s.niveauClasse != 2 && !degreSpecifique.contains(code)
        && !s.article45)
        visible = false;
    if (s.anneeScolaire >= 2022 && (code == "R DQ 4 P" || code == "1 DQ 4 P" || code == "1 DQ 4 TQ"))
        visible = false;
    if (s.anneeScolaire >= 2023 && (code == "R DQ 5 P" || code == "R DQ 5 TQ"))
        visible = true;
    if (s.anneeScolaire >= 2025 && (code == "R DQ 6 P" || code == "R DQ 6 TQ"))
        visible = true;
    // Comes last, so it wins over every rule above, even the 2008 limit.
    if (IsBulletinModelSetB(s.modele) && (s.niveauClasse == 6 || s.niveauClasse == 7))
        visible = true;
    return visible;
}

TPanneauxVisibles PanneauxVisibles(const TSituationPanneaux& s)
{
    TPanneauxVisibles v;
    v.moyennesEnsembles = MoyennesParEnsemble(s.typeTotal, s.modele);
    v.moyenneSciences = v.moyennesEnsembles || (s.deliberation && s.matiereSciences);
    v.moyenneHistoireGeo = s.deliberation && s.matiereHistoireGeo;
    v.resultat1Degre = PanneauAttestationVisible(s);
    v.specialise = s.deliberation && IsBulletinModelSetC(s.modele);
    // Reads two fields set just above, so it must stay after them.
    v.resultat = s.deliberation && !v.resultat1Degre && !v.specialise;
    v.pourcentageAnnuel = s.deliberation && s.modele != 100 && !IsBulletinModelSetC(s.modele);
    return v;
}
