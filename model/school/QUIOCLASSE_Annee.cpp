/*
 * Derives the dates of a school year from AnneeScolaire, the calendar year in which it starts, and
 * counts half-days of school between them. The half-day counts go through the start date, the end
 * date and the holiday list, so a change to one of these can move both counts. Other methods
 * answer questions from the school's parameters and keep the values in members after the first
 * read. Sub-class labels are read and changed in the SousClasses collection, and SaveSousClasses
 * passes the changes on to its Save.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/MarkupRoutines.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"

#include <QDir>
#include <QStandardPaths>

namespace {
TDateTime PremierSeptembre(int annee)
{
    return TDateTime::EncodeDate(annee, 9, 1);
}

// Months 1 to 7 fall in the calendar year after the start year, months 8 to 12 in the start year
// itself. For 2023, month 3 gives 1 March 2024 and month 8 gives 1 August 2023.
TDateTime PremierDuMois(int anneeScolaire, int mois)
{
    return TDateTime::EncodeDate(mois <= 7 ? anneeScolaire + 1 : anneeScolaire, mois, 1);
}
} // namespace

// A forced start date replaces 1 September as the input, but it still goes through
// SchoolYearStartDate like the default.
TDateTime TEcole::GetDateDebutAnnee() const
{
    return SchoolYearStartDate(DateDebutForcee.IsZero() ? PremierSeptembre(AnneeScolaire) : DateDebutForcee);
}

TDateTime TEcole::GetDateFinAnnee() const
{
    return SchoolYearEndDate(PremierSeptembre(AnneeScolaire));
}

// Both ends count as inside the year.
bool TEcole::IsDateDansAnnee(TDateTime date) const
{
    return GetDateDebutAnnee() <= date && date <= GetDateFinAnnee();
}

// Not const, because GetConges may have to create the holiday list. Days outside the school year
// are skipped one by one, so a month the year only partly covers gives a partial count.
int TEcole::GetNbDemiJoursMois(int mois, int niveau)
{
    const TDateTime premier = PremierDuMois(AnneeScolaire, mois);
    const TDateTime debut = GetDateDebutAnnee();
    const TDateTime fin = GetDateFinAnnee();
    const int jours = premier.ToDate().daysInMonth();
    TConges *conges = GetConges();
    int demiJours = 0;
    for (int d = 0; d < jours; ++d) {
        const TDateTime jour = premier + d;
        if (IsWeekend(jour) || jour < debut || jour > fin || conges->IsJourCongeNiveau(niveau, jour))
            continue;
        // A Monday to Friday week without holidays gives 10, or 9 when MERCRED_PM is set.
        demiJours += (GlobalParams.MERCRED_PM && IsoDayOfWeek(jour) == 3) ? 1 : 2;
    }
    return demiJours;
}

// Walks day by day from the start of the year and adds a whole month each time the month number
// changes. With a start in late August and mois 11, it adds months 8, 9 and 10. It gives 0 when
// the requested month begins on or before the start date.
int TEcole::GetNbDemiJoursAvantMois(int mois, int niveau)
{
    const TDateTime premier = PremierDuMois(AnneeScolaire, mois);
    int total = 0;
    // No month has number 0, so the first day always triggers a count.
    int moisCompte = 0;
    for (TDateTime jour = GetDateDebutAnnee(); jour < premier; jour = jour + 1) {
        if (MonthOf(jour) != moisCompte) {
            moisCompte = MonthOf(jour);
            total += GetNbDemiJoursMois(moisCompte, niveau);
        }
    }
    return total;
}

QString TEcole::GetLibelleAnneeScolaire() const
{
    return QString::number(AnneeScolaire) + QStringLiteral(" - ") + QString::number(AnneeScolaire + 1);
}

QString TEcole::GetLibelleAnneeScolaireCourt() const
{
    return QString::number(AnneeScolaire) + QLatin1Char('-') + QString::number(AnneeScolaire + 1);
}

QString TEcole::GetLibelleAnneeScolaireComplet() const
{
    return GetLibelleAnneeScolaire();
}

// From school year 2023 on the date is fixed: 2023 gives 10 July 2024. Earlier years keep the
// ordinary end date.
TDateTime TEcole::GetDateFinAnneeBulletin() const
{
    return AnneeScolaire > 2022 ? TDateTime::EncodeDate(AnneeScolaire + 1, 7, 10) : GetDateFinAnnee();
}

TDateTime TEcole::GetDate30Juin() const
{
    return TDateTime::EncodeDate(AnneeScolaire + 1, 6, 30);
}

TDateTime TEcole::GetDateSecondeSession() const
{
    return NextSchoolYearSeptember15(PremierSeptembre(AnneeScolaire));
}

TDateTime TEcole::GetDateSecondeSessionBis() const
{
    return NextSchoolYearSeptember15(TDateTime::EncodeDate(AnneeScolaire, 9, 15));
}

// Appends one name="value" entry per variable and returns how many were appended, not the size of
// the list. Values pass through QuoteXmlAttribute, while the names are fixed text that already
// ends in an equals sign.
int TEcole::AjouteVariablesEcole(QStringList &liste) const
{
    const QList<QPair<const char *, QString>> variables = {
        {"NomEcole=", GlobalParams.NOM_ECOLE},         {"AdresseEcole=", GlobalParams.ADRS_ECOLE},
        {"CPEcole=", GlobalParams.CP_ECOLE},           {"LocaliteEcole=", GlobalParams.LOCA_ECOLE},
        {"TelephoneEcole=", GlobalParams.TEL_ECOLE},   {"DateJour=", FormatDateLong(Clock::Today())},
        {"AnneeScolaire=", GetLibelleAnneeScolaire()}, {"NomEcoleOfficiel=", GlobalParams.NOM_OFFIC},
    };
    for (const auto &[name, value] : variables)
        liste.append(QLatin1String(name) + QuoteXmlAttribute(value));
    return static_cast<int>(variables.size());
}

QString TEcole::GetDossierAppData() const
{
    // The user's data folder of the program, created when missing.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath also succeeds when the folder already exists, so the temporary folder serves only
    // when there is no location or it cannot be created.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::tempPath();
    return dir + QLatin1Char('/');
}

// Zero means not read yet. A parameter that is not a number gives 3, while one that holds 0 is
// returned as 0 and read again at the next call.
int TEcole::GetMaxAbsMatin()
{
    if (MaxAbsMatin == 0) {
        int n = 0;
        MaxAbsMatin = TryStrToInt(GetParamValeur(NumeroParam(QLatin1String("MAXABSMAT"))), n) ? n : 3;
    }
    return MaxAbsMatin;
}

int TEcole::GetMaxAbsMidi()
{
    if (MaxAbsMidi == 0) {
        int n = 0;
        MaxAbsMidi = TryStrToInt(GetParamValeur(NumeroParam(QLatin1String("MAXABSMIDI"))), n) ? n : 2;
    }
    return MaxAbsMidi;
}

std::uint8_t TEcole::GetModeCompteurAbsences()
{
    if (ModeCompteurAbsences == 0)
        ModeCompteurAbsences =
            static_cast<std::uint8_t>(StrToInt(GetParamValeur(NumeroParam(QLatin1String("CPT_ABSENC")))));
    return ModeCompteurAbsences;
}

// The text <VIDE> marks a list not read yet, which keeps it apart from a parameter that was read
// and is empty. Items are trimmed, so "A, b" gives A and b. The code passed in is compared
// untrimmed, ignoring case.
bool TEcole::IsCodeNC(const QString &code)
{
    if (CodesNC == QLatin1String("<VIDE>")) {
        CodesNC = GetParamValeur(NumeroParam(QLatin1String("CODE_NC")));
        ListeCodesNC.clear();
        for (const QString &item : CodesNC.split(QLatin1Char(',')))
            ListeCodesNC.append(item.trimmed());
    }
    return ListeCodesNC.contains(code, Qt::CaseInsensitive);
}

// A filter on one site makes the school count as single-site. A past year still counts as
// multi-site when all its sites are obsolete. GetGroupeClasses relies on this answer to choose its
// key.
bool TEcole::IsMultiImplantation() const
{
    if (!Implantations || Implantations->Count() < 2 || !CodeImplantationFiltre.isEmpty())
        return false;
    return AnneePassee || !Implantations->IsToutesObsoletes();
}

QString TEcole::GetCodeImplantationEtudes()
{
    // Only a code that was found is kept: while the query returns no row, each call runs it again.
    if (!CodeImplantationEtudes.isEmpty())
        return CodeImplantationEtudes;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select distinct(code_implantation) from etudes "));
    q.SQL().Add(QStringLiteral("where (LENGTH(code_implantation) > 1) and (code_implantation <> '') and  "));
    // The year comes from the PARAM table, not from AnneeScolaire, so an object built for an
    // earlier year runs the same query.
    q.SQL().Add(QStringLiteral(
        "(ANNEE_SCOLAIRE = CAST((select VALEUR from PARAM where CODE_PARAM = 'ANNEE') AS INTEGER))"));
    // The first site in code order, so that every database gives the same one.
    q.SQL().Add(QStringLiteral("order by code_implantation"));
    q.Open();
    if (!q.IsEmpty())
        CodeImplantationEtudes = q.Fields(0).AsString();
    return CodeImplantationEtudes;
}

QString TEcole::GetCommunicationEcole() const
{
    return DataModule1->GetSchoolParameter(4);
}

void TEcole::SetCommunicationEcole(const QString &texte)
{
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    DataModule1->SetSchoolParameter(4, texte);
}

// An empty result means there is no row or a blank label, and TClasse::GetLibelle then builds a
// label itself.
QString TEcole::GetLibelleSousClasse(const TClasse *classe) const
{
    if (!classe || !SousClasses)
        return QString();
    const TSousClasse *row =
        SousClasses->Find(classe->ClasseCode, classe->SousClasse, classe->CodeImplantation);
    return row ? row->LIBELLE.trimmed() : QString();
}

// Changes the row of the class, or creates one if there is none. This is what gives a class the
// row that TClasse::EcritSousClasse needs before it can store a setting.
void TEcole::SetLibelleSousClasse(const TClasse *classe, const QString &libelle)
{
    if (!classe || !SousClasses)
        return;
    TSousClasse *row = SousClasses->Find(classe->ClasseCode, classe->SousClasse, classe->CodeImplantation);
    if (!row) {
        // The collection takes the new row over once it is added.
        auto created = std::make_unique<TSousClasse>();
        created->CLASSE_CODE = classe->ClasseCode;
        created->SOUS_CLASSE = classe->SousClasse;
        // From here until Add nothing owns the new row, so no step that may fail or return should
        // come in between.
        row = created.release();
    }
    row->LIBELLE = libelle;
    row->IMPLANTATION = classe->CodeImplantation;
    // Add is also called for a row that was already in the collection, as TClasse::EcritSousClasse
    // does after a change.
    SousClasses->Add(row);
}

// Precondition: the SousClasses collection exists.
bool TEcole::SaveSousClasses()
{
    return SousClasses->Save();
}
