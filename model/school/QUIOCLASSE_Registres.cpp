/*
 * Builds pupil lists for a class from ETUDES rows and writes the dates found into each pupil's
 * InfoRegistre. Four public methods forward to ListeRegistre, whose kind sets the range of entry
 * dates and the way a pupil's rows are merged; the list before 2 October has its own query and
 * merge. Both merges rely on the order given by kOrdreEtudes. InfoRegistre outlives the call and
 * is shared by these methods, so a list can keep an entry date left by an earlier one.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/TBaseClasse.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

// The attendance registers of a class: which pupils were in it over a period,
// with their entry and exit dates, from their study rows.

namespace {

// NULL exits come first among a pupil's rows of the same class entry, as the
// school's first server sorted them.
const QString kOrdreEtudes = QStringLiteral(" order by ETUDES.ELEVE_ID, ETUDES.DATE_INS_CLASSE, CASE WHEN "
                                            "ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                                            "ETUDES.DATE_SORTIE, ETUDES.ETUDE_ID");

// One study row of a loaded pupil. A zero date means that the row has none.
struct LigneEtude
{
    TEleve *eleve = nullptr;
    TDateTime inscription;
    TDateTime entreeClasse;
    TDateTime sortie;
    QString grille;
    TDateTime integration;
    // Set by the chaining pass on rows absorbed by another row of the same pupil; the listing pass
    // skips them.
    bool ignoree = false;

    // The class entry: DATE_INS_CLASSE, else the enrolment date.
    TDateTime Entree() const { return entreeClasse.IsZero() ? inscription : entreeClasse; }
};

bool EstDaspa(const TClasse &classe)
{
    return classe.ClasseCode == QLatin1String("DASPA");
}

// The register exit of a reception-class pupil: an integrated pupil keeps
// his own exit, or the row's when he moved to another sub-class.
TDateTime SortieDaspa(const TEleve &eleve, const LigneEtude &ligne)
{
    // Without an integration date the pupil is not integrated, and the row alone decides.
    if (eleve.DATE_INTEGRATION.IsZero())
        return ligne.sortie;
    // InfoRegistre.SOUS_CLASSE must already be set for the register being built. With no exit of
    // the pupil's own and a row ending on 10 January, different sub-classes give 10 January, while
    // equal ones give no exit.
    if (eleve.DATE_SORTIE.IsZero() && !ligne.sortie.IsZero() &&
        eleve.InfoRegistre.SOUS_CLASSE != eleve.SOUS_CLASSE_DASPA)
        return ligne.sortie;
    return eleve.DATE_SORTIE;
}

} // namespace

// Lists each pupil once, with the earliest entry and latest exit of the selected rows. A pupil's
// first row overwrites the class and dates in InfoRegistre, so nothing from an earlier register
// survives in them. Rows without DATE_INS_CLASSE drop out, since SQL comparisons with NULL do not
// hold.
int TClasse::GetListeEleveInscritClasseAvant2Octobre(TEleveLines &liste, TDateTime dateSortieMin,
                                                     TDateTime dateEntreeMax)
{
    liste.clear();
    const int year = Ecole->AnneeScolaire;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(" select ELEVE_ID, DATE_INS_CLASSE, DATE_SORTIE "));
    q.SQL().Add(QStringLiteral(" from ETUDES "));
    // Each inclusive bound is a strict comparison with the day beyond it.
    q.SQL().Add(QStringLiteral(" where DATE_INS_CLASSE > :dDebutMoinsUn and DATE_INS_CLASSE < :dFinPlusUn"));
    q.SQL().Add(QStringLiteral("   and DATE_INS_CLASSE < :dOctobre and DATE_INS_CLASSE < :dEntreeMaxPlusUn"));
    // A row that ends on its entry date is left out; a row without an exit stays.
    q.SQL().Add(QStringLiteral("   and (DATE_SORTIE is null or (DATE_SORTIE > :dSortieMinMoinsUn "
                               "and DATE_SORTIE <> DATE_INS_CLASSE))"));
    q.SQL().Add(QStringLiteral("   and CLASSE_CODE = :sClasseCode and SOUS_CLASSE = :sSousClasse"));
    q.SQL().Add(kOrdreEtudes);
    q.ParamByName(QStringLiteral("dDebutMoinsUn")).SetAsDateTime(Ecole->GetDateDebutAnnee() - 1);
    q.ParamByName(QStringLiteral("dFinPlusUn")).SetAsDateTime(Ecole->GetDateFinAnnee() + 1);
    q.ParamByName(QStringLiteral("dOctobre")).SetAsDateTime(TDateTime::EncodeDate(year, 10, 2) - 1);
    q.ParamByName(QStringLiteral("dEntreeMaxPlusUn")).SetAsDateTime(dateEntreeMax + 1);
    // For 15 September the bound is 14 September: an exit dated the 15th passes, one dated the
    // 14th at midnight does not.
    q.ParamByName(QStringLiteral("dSortieMinMoinsUn")).SetAsDateTime(dateSortieMin - 1);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(ClasseCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(SousClasse);
    q.Open();

    TEleve *precedent = nullptr;
    for (q.First(); !q.Eof(); q.Next()) {
        TEleve *eleve = Ecole->GetEleveById(q.Fields(0).AsInteger());
        if (!eleve)
            continue;
        const TDateTime entree = q.Fields(1).AsDateTime();
        const TDateTime sortie = q.Fields(2).AsDateTime();
        TInfoRegistreClasse &reg = eleve->InfoRegistre;
        // Comparing with the previous pupil is enough to detect a new one, because the query sorts
        // by ELEVE_ID.
        if (eleve != precedent) {
            precedent = eleve;
            reg.CODE_IMPLANTATION = CodeImplantation;
            reg.CLASSE_CODE = ClasseCode;
            reg.SOUS_CLASSE = SousClasse;
            reg.DATE_ENTREE = entree;
            reg.DATE_SORTIE = sortie;
            liste.append({eleve->GetNomPrenom(), eleve});
            continue;
        }
        if (entree < reg.DATE_ENTREE)
            reg.DATE_ENTREE = entree;
        // A row without an exit means the pupil is still in the class, and this wins for good: no
        // exit followed by 12 December stays without an exit.
        if (sortie.IsZero())
            reg.DATE_SORTIE = TDateTime();
        else if (!reg.DATE_SORTIE.IsZero() && sortie > reg.DATE_SORTIE)
            reg.DATE_SORTIE = sortie;
    }
    SortLines(liste);
    return static_cast<int>(liste.size());
}

// Runs in three steps: select the rows by kind, read those of loaded pupils, then merge them into
// one line per pupil while filling InfoRegistre. Returns the number of pupils listed.
int TClasse::ListeRegistre(Registre kind, TDateTime dateDebut, TDateTime dateFin,
                           const QString &codeImplantation, TEleveLines &liste)
{
    liste.clear();
    const int year = Ecole->AnneeScolaire;
    const bool apres15 = kind == Registre::Apres15Septembre;
    // These two kinds take entries before the bound and chain a pupil's rows into a stay; the
    // other two take entries after it and merge row by row.
    const bool chaine = kind == Registre::QuinzeSeptembreInclus || kind == Registre::AvantDateDebut;
    const bool entreeAvant = chaine;

    TDateTime inscriptionMax;
    switch (kind) {
    case Registre::QuinzeSeptembreInclus:
        // The bounds are strict. For dates at midnight, "before 16 September" includes the 15th,
        // and "after 15 September" in the next case starts on the 16th, so the two kinds do not
        // overlap.
        inscriptionMax = TDateTime::EncodeDate(year, 9, 16);
        break;
    case Registre::Apres15Septembre:
        inscriptionMax = TDateTime::EncodeDate(year, 9, 15);
        break;
    case Registre::AvantDateDebut:
        inscriptionMax = dateDebut;
        break;
    case Registre::DansIntervalle:
        // With dateDebut on 1 October the bound is 30 September, so an entry on 1 October falls
        // here and not under AvantDateDebut, which requires an entry before 1 October.
        inscriptionMax = dateDebut - 1;
        break;
    }

    TQueryInternal q;
    q.SetRequestLive(false);
    // Fields are read by position below, so the column order matters. DATE_INTEGRATION comes last
    // because only one kind selects it.
    q.SQL().Add(apres15 ? QStringLiteral(" select ELEVE_ID, INSCRIPTION_DATE, DATE_INS_CLASSE, DATE_SORTIE, "
                                         "GRILLE_CODE, DATE_INTEGRATION")
                        : QStringLiteral(" select ELEVE_ID, INSCRIPTION_DATE, DATE_INS_CLASSE, DATE_SORTIE, "
                                         "GRILLE_CODE "));
    q.SQL().Add(QStringLiteral(" from   ETUDES "));
    q.SQL().Add(QStringLiteral(" where  ANNEE_SCOLAIRE = :iAnneeScolaire "));
    // The enrolment date replaces a missing class entry, the same rule as LigneEtude::Entree();
    // the two must stay in step.
    q.SQL().Add(entreeAvant
                    ? QStringLiteral("   and ((date_ins_classe < :dDateInscriptionMax) or ((date_ins_classe "
                                     "is null) and (inscription_date < :dDateInscriptionMax)))")
                    : QStringLiteral("   and ((date_ins_classe > :dDateInscriptionMax) or ((date_ins_classe "
                                     "is null) and (inscription_date > :dDateInscriptionMax)))"));
    q.SQL().Add(
        QStringLiteral("   and ((date_ins_classe < :dDateFin)            or ((date_ins_classe is null) "
                       "and (inscription_date < :dDateFin)))"));
    q.SQL().Add(QStringLiteral("   and classe_code = :sClasseCode"));
    q.SQL().Add(QStringLiteral("   and sous_classe = :sSousClasse"));
    q.SQL().Add(QStringLiteral("   and code_implantation = :sCodeImplantation"));
    q.SQL().Add(kOrdreEtudes);
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(year);
    q.ParamByName(QStringLiteral("dDateInscriptionMax")).SetAsDateTime(inscriptionMax);
    // Adding a day to the strict bound includes dateFin itself. DateOnly drops the time: 30
    // November 14:00 gives 1 December 00:00, not 1 December 14:00.
    q.ParamByName(QStringLiteral("dDateFin")).SetAsDateTime((apres15 ? DateOnly(dateFin) : dateFin) + 1);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(ClasseCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(SousClasse);
    q.ParamByName(QStringLiteral("sCodeImplantation")).SetAsString(codeImplantation);
    q.Open();

    // Rows of pupils outside the loaded year can be listed for nobody: they
    // are left out before the rows of the others are merged.
    std::vector<LigneEtude> lignes;
    for (q.First(); !q.Eof(); q.Next()) {
        LigneEtude l;
        l.eleve = Ecole->GetEleveById(q.Fields(0).AsInteger());
        if (!l.eleve)
            continue;
        l.inscription = q.Fields(1).AsDateTime();
        l.entreeClasse = q.Fields(2).AsDateTime();
        l.sortie = q.Fields(3).AsDateTime();
        l.grille = q.Fields(4).AsString();
        // The sixth column exists only in this kind's query.
        if (apres15)
            l.integration = q.Fields(5).AsDateTime();
        lignes.push_back(l);
    }

    const bool quinze = kind == Registre::QuinzeSeptembreInclus;
    const bool daspa = EstDaspa(*this);
    // Pupils who already have a line; their further rows only update InfoRegistre.
    QSet<const TEleve *> listes;

    if (chaine) {
        // Rows of one pupil that follow one another make one stay.
        TEleve *eleveChaine = nullptr;
        TDateTime premiereEntree, sortiePrecedente;
        for (size_t i = 0; i < lignes.size(); ++i) {
            LigneEtude &l = lignes[i];
            // The first row of a pupil opens the stay and fixes its first entry.
            if (l.eleve != eleveChaine) {
                eleveChaine = l.eleve;
                premiereEntree = l.Entree();
                sortiePrecedente = l.sortie;
                continue;
            }
            // A row ending no later than the stay so far adds nothing. When the stay has no exit,
            // its date is zero and this test fails, so a later row with an exit takes over.
            if (!l.sortie.IsZero() && l.sortie <= sortiePrecedente) {
                l.ignoree = true;
                continue;
            }
            // The stay now continues in the current row, so the row just before it is dropped.
            lignes[i - 1].ignoree = true;
            sortiePrecedente = l.sortie;
            // The surviving row has a later entry than the stay, so the first entry is saved now
            // for the listing pass to keep.
            if (l.Entree() > premiereEntree) {
                TInfoRegistreClasse &reg = l.eleve->InfoRegistre;
                reg.DATE_ENTREE = premiereEntree;
                reg.CLASSE_CODE = ClasseCode;
                reg.SOUS_CLASSE = SousClasse;
                if (quinze)
                    reg.CODE_IMPLANTATION = CodeImplantation;
            }
        }
        for (const LigneEtude &l : lignes) {
            if (l.ignoree)
                continue;
            TEleve &eleve = *l.eleve;
            TInfoRegistreClasse &reg = eleve.InfoRegistre;
            if (!listes.contains(&eleve)) {
                listes.insert(&eleve);
                reg.CLASSE_CODE = ClasseCode;
                reg.SOUS_CLASSE = SousClasse;
                if (quinze)
                    reg.CODE_IMPLANTATION = CodeImplantation;
                // Only an empty entry date is filled: one saved by the pass above must survive,
                // and one left by an earlier register is kept as well. The class entry comes
                // first, then the enrolment date.
                if (reg.DATE_ENTREE.IsZero())
                    reg.DATE_ENTREE = l.entreeClasse;
                if (reg.DATE_ENTREE.IsZero())
                    reg.DATE_ENTREE = l.inscription;
                // For a DASPA class the exit may come from the pupil instead of the row.
                // SortieDaspa reads the sub-class assigned just above, so the order matters.
                if (!daspa)
                    reg.DATE_SORTIE = l.sortie;
                else
                    reg.DATE_SORTIE = quinze ? SortieDaspa(eleve, l) : eleve.DATE_SORTIE;
                reg.GRILLE_CODE = l.grille;
                liste.append({eleve.GetNomPrenom(), &eleve});
            } else if (!reg.DATE_SORTIE.IsZero() &&
                       DateOnly(l.entreeClasse) == DateOnly(reg.DATE_SORTIE) + 1) {
                // Reached when two rows of a pupil survive the first pass. With exits on 10, 5 and
                // 20 December, the second row is ignored and the third drops only the second, so
                // the first and third remain. The third extends the exit to 20 December only if
                // its class entry is 11 December, the day after the first exit.
                reg.DATE_SORTIE = l.sortie;
                reg.GRILLE_CODE = l.grille;
            }
        }
    } else {
        for (const LigneEtude &l : lignes) {
            // Rows with an integration date have no place in this register.
            if (apres15 && !l.integration.IsZero())
                continue;
            TEleve &eleve = *l.eleve;
            TInfoRegistreClasse &reg = eleve.InfoRegistre;
            if (!listes.contains(&eleve)) {
                listes.insert(&eleve);
                // When InfoRegistre already describes this class, its entry date is kept, so a
                // pupil listed by an earlier register of the class does not get a later entry.
                if (reg.CLASSE_CODE != ClasseCode || reg.SOUS_CLASSE != SousClasse) {
                    reg.CLASSE_CODE = ClasseCode;
                    reg.SOUS_CLASSE = SousClasse;
                    if (apres15)
                        reg.CODE_IMPLANTATION = CodeImplantation;
                    reg.DATE_ENTREE = l.Entree();
                }
                if (apres15)
                    reg.DATE_SORTIE = daspa ? SortieDaspa(eleve, l) : l.sortie;
                else
                    reg.DATE_SORTIE = daspa ? eleve.DATE_SORTIE : l.sortie;
                reg.GRILLE_CODE = l.grille;
                // The sort key starts with the entry date as a whole number of days; numbers of
                // equal length sort as text in date order. For DansIntervalle the name follows, so
                // pupils who entered on the same day are sorted by name.
                QString cle = QString::number(static_cast<qint64>(reg.DATE_ENTREE.Value()));
                if (!apres15)
                    cle += eleve.GetNomMajuscule() + eleve.PRENOM;
                liste.append({cle, &eleve});
            } else {
                // An open row clears the exit, but a later closed row sets it again, because a
                // real date is greater than zero: no exit, then 12 December, gives 12 December.
                if (l.sortie.IsZero())
                    reg.DATE_SORTIE = TDateTime();
                else if (l.sortie > reg.DATE_SORTIE)
                    reg.DATE_SORTIE = l.sortie;
                reg.GRILLE_CODE = l.grille;
            }
        }
    }
    SortLines(liste);
    return static_cast<int>(liste.size());
}

// The two unnamed strings are ignored: the query uses the ClasseCode and SousClasse of this
// object. dateDebut has no effect for this kind.
int TClasse::GetRegistreListeEleveInscritClasse15SeptembreInclus(const QString &, const QString &,
                                                                 TDateTime dateDebut, TDateTime dateFin,
                                                                 const QString &codeImplantation,
                                                                 TEleveLines &liste)
{
    return ListeRegistre(Registre::QuinzeSeptembreInclus, dateDebut, dateFin, codeImplantation, liste);
}

// Here too dateDebut has no effect, as the lower bound is fixed on 15 September.
int TClasse::GetRegistreListeEleveInscritClasseApres15Septembre(const QString &, const QString &,
                                                                TDateTime dateDebut, TDateTime dateFin,
                                                                const QString &codeImplantation,
                                                                TEleveLines &liste)
{
    return ListeRegistre(Registre::Apres15Septembre, dateDebut, dateFin, codeImplantation, liste);
}

// Entries must come before dateDebut and also fall no later than dateFin.
int TClasse::GetRegistreListeEleveInscritClasseAvandDateDebut(const QString &, const QString &,
                                                              TDateTime dateDebut, TDateTime dateFin,
                                                              const QString &codeImplantation,
                                                              TEleveLines &liste)
{
    return ListeRegistre(Registre::AvantDateDebut, dateDebut, dateFin, codeImplantation, liste);
}

// Covers entries from dateDebut to dateFin, both days included.
int TClasse::GetRegistreListeEleveInscritClasseDansIntervalle(const QString &, const QString &,
                                                              TDateTime dateDebut, TDateTime dateFin,
                                                              const QString &codeImplantation,
                                                              TEleveLines &liste)
{
    return ListeRegistre(Registre::DansIntervalle, dateDebut, dateFin, codeImplantation, liste);
}
