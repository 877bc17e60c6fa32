/*
 * Holds the rules of a seven-section pupil view: section captions, the storage of its free texts,
 * the grouping of its lists and the content of its printout. A free text is addressed by a numeric
 * tag made from its section and period, which leads to one of nine columns of the pupil's yearly
 * record. For printing, LitDonneesPeriode first copies all it needs from the pupil and the school
 * into a plain structure, then NoeudPeriode builds the document tree from that structure alone.
 * GroupeParMatiere and NoeudPeriode both compare neighbouring lines, so they depend on the order
 * in which the lines arrive.
 */
#include "pedagogy/PIAFull.h"

#include "discipline/Class_InfosApprentissage.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_InfosElevesAnnees.h"

#include <array>

namespace PIAFull {

const TDefinitionSection &DefinitionSection(TSection section)
{
    // Entries follow the order of TSection, which is used directly as the index, so a section must
    // be moved in both places. NbSections is a count and not a valid argument. A value added to
    // the enum without an entry here would leave the last one with empty strings.
    static const std::array<TDefinitionSection, NbSections> sections{{
        {QStringLiteral("btnObservation"), QStringLiteral("Observation de l'équipe pédagogique"),
         QStringLiteral("Observations de l'équipe pédagogique")},
        {QStringLiteral("btnAction"), QStringLiteral("Actions à entreprendre suite au CDC"),
         QStringLiteral("Actions à entreprendre suite au CDC")},
        {QStringLiteral("btnCompetences"), QStringLiteral("Compétences à travailler"),
         QStringLiteral("Difficultés de l'élève (Compétences à travailler)")},
        {QStringLiteral("btnIndicateurReussite"), QStringLiteral("Indicateurs de réussite"),
         QStringLiteral("Indicateurs de réussite")},
        {QStringLiteral("btnAttenteParents"), QStringLiteral("Projets et attentes de l'élève et des parents"),
         QStringLiteral("Projets et attentes de l'élève et des parents")},
        {QStringLiteral("btnDifficultes"), QStringLiteral("Difficultés décrites par l’élève et les parents"),
         QStringLiteral("Difficultés décrites par l’élève et les parents")},
        {QStringLiteral("btnEngagements"), QStringLiteral("Engagements de l'élève"),
         QStringLiteral("Engagements de l'élève")},
    }};
    return sections[section];
}

// The tens digit stands for the section and the units digit for the period: Projets in period 2
// gives 12. The period is not checked and has to be 1 to 3 for the tag to lead to a column.
int TagMemo(TSection section, int periode)
{
    switch (section) {
    case Indicateurs:
        return periode;
    case Projets:
        return 10 + periode;
    case Difficultes:
        return 20 + periode;
    default:
        return 0;
    }
}

// The pointer leads into the record itself, so writing through it changes the record, and it is
// valid only as long as the record lives. Tag 0, given for list sections, ends in the default
// case.
QString *ColonneMemo(TInfoEleveAnnee &info, int tag)
{
    switch (tag) {
    case 1:
        return &info.INDICATEUR_P1;
    case 2:
        return &info.INDICATEUR_P2;
    case 3:
        return &info.INDICATEUR_P3;
    case 11:
        return &info.PROJET_ATTENTE_P1;
    case 12:
        return &info.PROJET_ATTENTE_P2;
    case 13:
        return &info.PROJET_ATTENTE_P3;
    case 21:
        return &info.DIFFICULTES_P1;
    case 22:
        return &info.DIFFICULTES_P2;
    case 23:
        return &info.DIFFICULTES_P3;
    default:
        return nullptr;
    }
}

QString NomColonneMemo(int tag)
{
    // Tag 12 gives n = 2 and prefix index 12 / 10 = 1, so "PROJET_ATTENTE_P2". The test also keeps
    // the index within the three prefixes: 14 and 31 are refused, and so are 0 and negative tags.
    // The names must keep matching the fields that ColonneMemo returns for the same tags.
    const int n = tag % 10;
    if (n < 1 || n > 3 || tag > 23)
        return QString();
    static const QStringList prefixes{QStringLiteral("INDICATEUR_P"), QStringLiteral("PROJET_ATTENTE_P"),
                                      QStringLiteral("DIFFICULTES_P")};
    return prefixes[tag / 10] + QString::number(n);
}

QString TexteMemo(const TInfoEleveAnnee *info, int tag)
{
    if (!info)
        return QString();
    // The cast only allows ColonneMemo to be reused on a constant record; the text is read through
    // the pointer and never written.
    QString *colonne = ColonneMemo(const_cast<TInfoEleveAnnee &>(*info), tag);
    return colonne ? *colonne : QString();
}

QList<TGroupeMatiere> GroupeParMatiere(const QList<TLigneSuiviPeriode> &lignes)
{
    QList<TGroupeMatiere> groupes;
    for (const TLigneSuiviPeriode &l : lignes) {
        // Only the last group is compared, so lines must arrive sorted by subject to give one
        // group each: subject ids 5, 5, 7, 5 make three groups of 2, 1 and 1 lines. Reading the
        // last line of the last group is valid because a new group receives its first line at
        // once.
        if (groupes.isEmpty() || groupes.last().Lignes.last().MatiereId != l.MatiereId)
            groupes.append(TGroupeMatiere{QString(), l.Matiere, {}});
        groupes.last().Lignes << l;
    }
    // Titles need a second pass because a group's count is known only when all lines are placed.
    for (TGroupeMatiere &g : groupes)
        g.Titre = g.Matiere + QStringLiteral(" (") + QString::number(g.Lignes.size()) + QLatin1Char(')');
    return groupes;
}

QStringList ItemsEngagements(const TGroupeMatiere &groupe)
{
    QStringList items;
    // The three fields are written even when empty, each closed by a semicolon, so a line without
    // commitments reads "text;;;".
    for (const TLigneSuiviPeriode &l : groupe.Lignes)
        items << l.Texte + QLatin1Char(';') + l.Texte2 + QLatin1Char(';') + l.Texte3 + QLatin1Char(';');
    return items;
}

TDonneesPeriode LitDonneesPeriode(TEleve &eleve, TEcole &ecole, int periode)
{
    TDonneesPeriode d;
    d.Nom = eleve.GetNomPrenom();
    d.Classe = eleve.Classe ? eleve.Classe->GetLibelle() : QString();
    // Only the first learning record is read, and its text does not depend on the period. Without
    // one, Besoins stays empty and its section is not printed.
    if (TInfosApprentissage *infos = eleve.GetInfosApprentissage())
        if (const TInfoApprentissage *premier = infos->Premier())
            d.Besoins = premier->Texte(QStringLiteral("BESOINS_SPECIFIQUES"));
    d.Observations = eleve.GetObservationsPeriode(periode);
    d.Actions = eleve.GetActionsPeriode(periode);
    d.Competences = eleve.GetCompetencesATravailler(periode);
    // Without a yearly list or a record for this pupil the pointer is null, and TexteMemo then
    // returns an empty text for the three memos below.
    const TInfoEleveAnnee *info =
        ecole.GetInfosElevesAnnees() ? ecole.GetInfosElevesAnnees()->FindByEleve(eleve.ELEVE_ID) : nullptr;
    d.Indicateur = TexteMemo(info, TagMemo(Indicateurs, periode));
    d.Projet = TexteMemo(info, TagMemo(Projets, periode));
    d.Difficultes = TexteMemo(info, TagMemo(Difficultes, periode));
    d.Engagements = eleve.GetEngagementsPeriode(periode);
    return d;
}

namespace {

TNoeudDocument RubriquePIA(const QString &titre, const QString &nom, int periode)
{
    TNoeudDocument n(titre);
    n.Pose(QStringLiteral("NomRubrique"), nom);
    // Period 0 marks a section that belongs to no period; its NomPeriode field is then not set at
    // all.
    if (periode > 0)
        n.Pose(QStringLiteral("NomPeriode"), QStringLiteral("Période ") + QString::number(periode));
    return n;
}

TNoeudDocument LignePIA(const QString &champ, const QString &texte)
{
    // The text is both the node's own title and the value of the field named by `champ`. That name
    // tells the kinds of line apart, and only "DetailRubrique" also gets a bullet.
    TNoeudDocument n(texte);
    n.Pose(champ, texte);
    if (champ == QLatin1String("DetailRubrique"))
        n.Pose(QStringLiteral("Puce"), QStringLiteral("•"));
    return n;
}

void AjouteTextePIA(TNoeudDocument &eleve, const QString &titre, const QString &nom, int periode,
                    const QString &texte)
{
    // A text of blanks only counts as empty and adds no section, but a kept text is passed on
    // untrimmed.
    if (texte.trimmed().isEmpty())
        return;
    TNoeudDocument r = RubriquePIA(titre, nom, periode);
    r.Enfants << LignePIA(QStringLiteral("DetailRubriqueSimple"), texte);
    eleve.Enfants << r;
}

} // namespace

// Sections are appended in print order. List sections are tested for items and free texts for
// non-blank content, so a pupil with no data gives a node holding only the name and class.
TNoeudDocument NoeudPeriode(const TDonneesPeriode &d, int periode)
{
    TNoeudDocument eleve(d.Nom);
    eleve.Pose(QStringLiteral("Nom"), d.Nom);
    eleve.Pose(QStringLiteral("Classe"), d.Classe);
    // Shares the node title "Indicateurs" with the success indicators further down; the
    // NomRubrique field and the missing period distinguish them.
    AjouteTextePIA(eleve, QStringLiteral("Indicateurs"), QStringLiteral("Besoins spécifiques"), 0, d.Besoins);
    if (!d.Observations.isEmpty()) {
        TNoeudDocument r = RubriquePIA(QStringLiteral("Observation"),
                                       QStringLiteral("Observations de l'équipe pédagogique"), periode);
        for (const TLigneSuiviPeriode &o : d.Observations)
            r.Enfants << LignePIA(QStringLiteral("DetailRubrique"),
                                  o.Matiere + QStringLiteral(" : ") + o.Texte);
        eleve.Enfants << r;
    }
    if (!d.Actions.isEmpty()) {
        TNoeudDocument r = RubriquePIA(QStringLiteral("Actions"),
                                       QStringLiteral("Actions à entreprendre suite au CDC"), periode);
        for (const QString &a : d.Actions)
            r.Enfants << LignePIA(QStringLiteral("DetailRubrique"), a);
        eleve.Enfants << r;
    }
    if (!d.Competences.isEmpty()) {
        TNoeudDocument r =
            RubriquePIA(QStringLiteral("Compétences"),
                        QStringLiteral("Difficultés de l'élève (compétences à travailler)"), periode);
        for (int i = 0; i < d.Competences.size(); ++i) {
            const TLigneSuiviPeriode &c = d.Competences[i];
            // A subject title is written when the subject differs from the previous line's: ids 5,
            // 5, 7 give titles before the first and third lines.
            if (i == 0 || d.Competences[i - 1].MatiereId != c.MatiereId)
                r.Enfants << LignePIA(QStringLiteral("TitreRubrique"), c.Matiere);
            r.Enfants << LignePIA(QStringLiteral("SousDetailRubrique"),
                                  QStringLiteral("- ") + c.Texte.trimmed());
        }
        eleve.Enfants << r;
    }
    AjouteTextePIA(eleve, QStringLiteral("Indicateurs"), QStringLiteral("Indicateurs de réussite"), periode,
                   d.Indicateur);
    AjouteTextePIA(eleve, QStringLiteral("Projets"),
                   QStringLiteral("Projets et attentes de l'élève et des parents"), periode, d.Projet);
    AjouteTextePIA(eleve, QStringLiteral("Difficultés"),
                   QStringLiteral("Difficultés décrites par l’élève et les parents"), periode, d.Difficultes);
    if (!d.Engagements.isEmpty()) {
        TNoeudDocument r =
            RubriquePIA(QStringLiteral("Engagements"), QStringLiteral("Engagements de l'élève"), periode);
        // The subject and competence compared are those of this section's
        // previous item, so a subject that closed the competences still
        // heads the commitments.
        for (int i = 0; i < d.Engagements.size(); ++i) {
            const TLigneSuiviPeriode &e = d.Engagements[i];
            if (i == 0 || d.Engagements[i - 1].MatiereId != e.MatiereId)
                r.Enfants << LignePIA(QStringLiteral("TitreRubrique"), e.Matiere);
            // Consecutive commitments on the same competence text are listed under a single
            // competence line.
            if (i == 0 || d.Engagements[i - 1].Texte != e.Texte)
                r.Enfants << LignePIA(QStringLiteral("DetailRubriqueSimple"), e.Texte);
            // Each of the two commitments is tested separately, so an item adds none, one or two
            // lines.
            for (const QString &engagement : {e.Texte2, e.Texte3})
                if (!engagement.trimmed().isEmpty())
                    r.Enfants << LignePIA(QStringLiteral("SousDetailRubrique"),
                                          QStringLiteral("- ") + engagement);
        }
        eleve.Enfants << r;
    }
    return eleve;
}

} // namespace PIAFull
