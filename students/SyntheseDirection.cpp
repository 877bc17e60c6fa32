/*
 * Builds the caption and rich text of the three summary panels from figures already gathered, and
 * holds the hook table shared by the program. Each panel function depends only on its argument, so
 * calling the hooks is left to the caller.
 */
#include "students/SyntheseDirection.h"

// Returns the one table by modifiable reference, so a hook assigned through it is seen by every
// later caller.
TSyntheseDirectionHooks &SyntheseDirectionHooks()
{
    static TSyntheseDirectionHooks hooks;
    return hooks;
}

namespace {

// The panels are rich text: a pupil's name, a fact or a subject label that
// holds "<" or "&" must show as typed.
QString SyntheseEchappe(const QString &texte)
{
    return texte.toHtmlEscaped();
}

} // namespace

TPanneauSynthese PanneauAbsences(const TSyntheseAbsences &a)
{
    TPanneauSynthese p;
    // Only the unjustified half-days choose the caption, so it can announce none while the text
    // below still counts absences.
    const int n = a.NonJustifies;
    p.Titre = QStringLiteral("Absences   -   ") +
              (n == 0   ? QStringLiteral("Aucune absence injustifée")
               : n == 1 ? QStringLiteral("1 demi-jour non justifié")
                        : QString::number(n) + QStringLiteral(" demi-jours non justifiés"));
    p.Texte =
        QStringList{QStringLiteral("Nombre total de demi-jours non justifiés : ") + QString::number(n),
                    QStringLiteral("Nombre total de demi-jours d'absences : ") + QString::number(a.DemiJours),
                    QStringLiteral("Nombre total de retard : ") + QString::number(a.Retards),
                    QStringLiteral("Nombre total de mot d'excuses : ") + QString::number(a.MotsExcuses)}
            .join(QStringLiteral("<BR>"));
    return p;
}

TPanneauSynthese PanneauDiscipline(const TSyntheseDiscipline &d)
{
    TPanneauSynthese p;
    const int n = d.NbFaits;
    p.Titre = QStringLiteral("Disciplines    -   ") +
              (n == 0   ? QStringLiteral("auncun fait disciplinaire consigné")
               : n == 1 ? QStringLiteral("1 fait disciplinaire consigné")
                        : QString::number(n) + QStringLiteral(" faits disciplinaires consignés"));
    // Without a fact the text stays empty, and a sanction is not looked at even if one is set.
    if (n == 0)
        return p;
    p.Texte = QStringLiteral("Dernier fait consigné : ") + SyntheseEchappe(d.DernierFait) +
              QStringLiteral("<BR><BR>");
    if (d.Sanction) {
        const TSyntheseSanction &s = *d.Sanction;
        p.Texte += QStringLiteral("Sanction Attribuée : ") + SyntheseEchappe(s.Libelle) + QLatin1Char(' ') +
                   SyntheseEchappe(s.Lieu) + QStringLiteral("<BR>à effectuer le : ") +
                   (s.Date.IsZero() ? QString() : s.Date.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
    }
    return p;
}

TPanneauSynthese PanneauBulletin(const std::optional<TSyntheseBulletin> &b)
{
    TPanneauSynthese p;
    // No summary gives the bare caption; a summary without subjects still shows its average.
    if (!b) {
        p.Titre = QStringLiteral("Bulletin");
        return p;
    }
    // Only %1 is replaced, the last % is literal: 72.46 shows as "72.5%".
    p.Titre = QStringLiteral("Bulletin   -   Moyenne : %1%").arg(b->PourcentageAnnuel, 3, 'f', 1);
    p.Texte = QStringLiteral("<FONT face=\"Tahoma\">");
    // Failed subjects first, each group in the card's order.
    for (const bool echecs : {true, false})
        for (const TSyntheseMatiere &m : b->Matieres) {
            // The list is walked twice, so A passed, B failed, C passed comes out as B, A, C.
            if (m.Echec != echecs)
                continue;
            p.Texte += SyntheseEchappe(m.Libelle) + QStringLiteral(" : ") +
                       (m.Echec ? QStringLiteral("<FONT color=\"#FF0000\" > <B>") : QStringLiteral("<B>")) +
                       QStringLiteral("%1%").arg(m.Pourcentage, 3, 'f', 2) +
                       QStringLiteral("</B> </FONT><BR>");
        }
    return p;
}
