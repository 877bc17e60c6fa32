/*
 * Manages the pupils of one class, builds its labels and reads or changes the settings kept in its
 * sub-class row. The class keeps two pupil lists: m_eleves gives the order and may include
 * borrowed pupils, while m_possedes owns those that belong to the class. The settings are not
 * stored in the class: getters and setters look up the row in the school's SousClasses collection
 * at each call. A class without a school or a row therefore reads default values, and its setters
 * do nothing.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <QSettings>
#include <algorithm>

namespace {

// Matches a part anywhere in the code and respects case, so a longer code that contains one of the
// parts also qualifies.
bool ContientUn(const QString &code, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (code.contains(QLatin1String(part)))
            return true;
    return false;
}

// The one school whose complementary years are named so in the type label:
// its number is the first particular number of the deployment.
bool IsEcoleLibelleComplementaire()
{
    const QString fase = QSettings().value(QStringLiteral("Deploiement/FaseParticulier1")).toString();
    // Without the setting no school matches, not even one whose own FASE number is blank.
    return !fase.isEmpty() && GlobalParams.FASE == fase;
}

} // namespace

bool TEleve::IsClasseFondamental() const
{
    return Classe && Classe->IsFondamental();
}

TClasse::TClasse(TEcole *ecole) : Ecole(ecole) {}

TClasse::~TClasse()
{
    // The pupils first: a cache released later may still name them.
    m_eleves.clear();
    m_possedes.clear();
}

// Takes ownership of the pupil, which must not be null, and overwrites its ELEVE_ID with the id
// given. The school's pupil index is invalidated because it no longer covers the whole class.
TEleve *TClasse::AjouteEleve(int eleveId, std::unique_ptr<TEleve> eleve)
{
    eleve->ELEVE_ID = eleveId;
    // The raw pointer has to be taken before the move on the next line, which empties eleve.
    m_eleves.push_back(eleve.get());
    m_possedes.push_back(std::move(eleve));
    if (Ecole)
        Ecole->InvalidateIndexEleves();
    return m_eleves.back();
}

// The pupil stays owned elsewhere and must outlive its place in this list. A null pointer is
// ignored, so the loops over m_eleves need no test.
void TClasse::AjouteEleveEmprunte(TEleve *eleve)
{
    if (eleve)
        m_eleves.push_back(eleve);
}

TEleve *TClasse::GetEleve(int index) const
{
    return index >= 0 && index < NbEleves() ? m_eleves[index] : nullptr;
}

TEleve *TClasse::GetEleveById(int eleveId) const
{
    for (TEleve *e : m_eleves)
        if (e->ELEVE_ID == eleveId)
            return e;
    return nullptr;
}

// Computes each name once before sorting instead of at every comparison. Equal names keep their
// previous order. Only m_eleves is rearranged, and the school's index is invalidated because
// positions have changed.
void TClasse::TriListeEleveAlphabetique()
{
    std::vector<std::pair<QString, TEleve *>> named;
    named.reserve(m_eleves.size());
    for (TEleve *e : m_eleves)
        named.emplace_back(e->GetNomPrenom(), e);
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (size_t i = 0; i < named.size(); ++i)
        m_eleves[i] = named[i].second;
    if (Ecole)
        Ecole->InvalidateIndexEleves();
}

// Also true for a class without pupils.
bool TClasse::TousSortis() const
{
    return std::all_of(m_eleves.begin(), m_eleves.end(), [](const auto &e) { return e->FlgSortie; });
}

// A label entered for the sub-class wins over everything else, then nursery and primary classes
// get code and sub-class, and only the others follow the CLASSDISPL setting. With code "3TQ",
// sub-class "A", level 3 and grid "G12", setting 0 gives "3TQ A - G12", 1 gives "3A" and 4 gives
// "3TQ". An unknown setting gives an empty label.
QString TClasse::GetLibelle() const
{
    if (Ecole) {
        const QString label = Ecole->GetLibelleSousClasse(this);
        if (!label.isEmpty())
            return label;
    }
    if (IsFondamental())
        return ClasseCode + QLatin1Char(' ') + SousClasse;
    // Here the code must be exactly DASPA, whereas IsCodeDASPA accepts it anywhere in the code.
    const QString niveau = ClasseCode == QLatin1String("DASPA") ? ClasseCode : QString::number(Niveau);
    switch (GlobalParams.CLASSDISPL) {
    case 0:
        return ClasseCode + QLatin1Char(' ') + SousClasse + QStringLiteral(" - ") + GrilleCode;
    case 1:
        return niveau + SousClasse;
    case 2:
        return niveau + AbrevTypesEnseignement.value(TypeEnseignement) + QLatin1Char(' ') + SousClasse;
    case 3:
        return ClasseCode + QLatin1Char(' ') + SousClasse;
    case 4:
        return ClasseCode;
    default:
        return QString();
    }
}

QString TClasse::GetCodeEtSousClasse() const
{
    return ClasseCode + QLatin1Char(' ') + SousClasse;
}

// A blank official label falls back to Descriptif, which is returned without removing the markers.
QString TClasse::GetLibelleOfficiel() const
{
    return LibelleOfficiel.trimmed().isEmpty() ? Descriptif : TraitementSubdivision(LibelleOfficiel);
}

// Removes only the markers themselves: "Techniques [LM2]" keeps the space before the marker.
QString TClasse::TraitementSubdivision(const QString &text)
{
    QString result = text;
    for (const char *marker : {"[LM1]", "[LM2]", "[LM3]"})
        result.remove(QLatin1String(marker), Qt::CaseSensitive);
    return result;
}

QString TClasse::GetLibelleTypeEnseignement() const
{
    return TypesEnseignementMasculin.value(TypeEnseignement);
}

QString TClasse::GetLibelleType() const
{
    // The feminine list stops at type 9; the nursery and primary classes take
    // the feminine of their masculine label.
    QString label;
    if (TypeEnseignement == 10)
        label = QStringLiteral("maternelle");
    else if (TypeEnseignement == 11)
        label = QStringLiteral("primaire");
    else
        label = TypesEnseignementFeminin.value(TypeEnseignement);
    if (IsAnneeComplementaire() && IsEcoleLibelleComplementaire())
        label += QStringLiteral(" complémentaire");
    return label;
}

QString TClasse::GetNiveauEnLettres() const
{
    return OrdinalWordFeminine(Niveau);
}

QString TClasse::GetLibelleNiveau() const
{
    return OrdinalYearLabel(Niveau);
}

QString TClasse::GetLibelleAnneeEtude() const
{
    return YearOfStudyLabel(Niveau);
}

// Applies the same lookup and trimming as GetLibelle, so it is true exactly when GetLibelle
// returns the entered label.
bool TClasse::HasLibelleSousClasse() const
{
    const TSousClasse *row = LigneSousClasse();
    return row && !row->LIBELLE.trimmed().isEmpty();
}

TImplantation *TClasse::GetImplantation() const
{
    return Ecole && Ecole->Implantations ? Ecole->Implantations->FindByCode(CodeImplantation) : nullptr;
}

// Shows the bare site code when the school has no site with that code.
QString TClasse::GetLibelleImplantation() const
{
    const TImplantation *site = GetImplantation();
    return site ? site->GetDisplayName() : CodeImplantation;
}

bool TClasse::IsFondamental() const
{
    return TypeEnseignement == 10 || TypeEnseignement == 11;
}

bool TClasse::IsCodeDASPA() const
{
    return ClasseCode.contains(QLatin1String("DASPA"));
}

bool TClasse::IsAnneeComplementaire() const
{
    return ContientUn(ClasseCode, {"1 DQ 4C", "1 DQ DFP 6", "1 D3 DFP 7", "R DQ 4C P", "R DQ DFP 6",
                                   "R D3 DFP 7", "4SL", "7SP"});
}

// The code part "1 DQ DFP 6" also appears in IsAnneeComplementaire, so the two tests do not
// exclude each other.
bool TClasse::IsClasseD3C() const
{
    return ContientUn(ClasseCode, {"1 D3 3C", "R D3 3 C", "1 DQ DFP 6"});
}

// The row stays owned by the school's collection. Code, sub-class and site together form the key,
// so changing one of them on the class makes it look for another row.
TSousClasse *TClasse::LigneSousClasse() const
{
    if (!Ecole || !Ecole->SousClasses)
        return nullptr;
    return Ecole->SousClasses->Find(ClasseCode, SousClasse, CodeImplantation);
}

// The member pointer selects the column, so one function serves every type of setting. Without a
// row the result is the type's default: a null teacher, an empty text or false.
template <class T> T TClasse::LitSousClasse(T TSousClasse::*column) const
{
    const TSousClasse *row = LigneSousClasse();
    return row ? row->*column : T();
}

template <class T> void TClasse::EcritSousClasse(T TSousClasse::*column, const T &value)
{
    // Without a row of its own the class has nowhere to keep the setting.
    if (TSousClasse *row = LigneSousClasse()) {
        row->*column = value;
        // A row was found, so Ecole and SousClasses are known to exist. Add follows the change, as
        // in TEcole::SetLibelleSousClasse; writing the field alone would bypass the collection.
        Ecole->SousClasses->Add(row);
    }
}

// The teacher belongs to the school's list. TEcole::ReleaseProfesseurs redirects the row to the
// new list, so ask again after it instead of keeping the pointer.
TProfesseur *TClasse::GetTitulaire() const
{
    return LitSousClasse(&TSousClasse::TITULAIRE);
}

void TClasse::SetTitulaire(TProfesseur *value)
{
    EcritSousClasse(&TSousClasse::TITULAIRE, value);
}

TProfesseur *TClasse::GetCotitulaire() const
{
    return LitSousClasse(&TSousClasse::COTITULAIRE);
}

void TClasse::SetCotitulaire(TProfesseur *value)
{
    EcritSousClasse(&TSousClasse::COTITULAIRE, value);
}

QString TClasse::GetEducateur() const
{
    return LitSousClasse(&TSousClasse::EDUCATEUR);
}

void TClasse::SetEducateur2(const QString &value)
{
    EcritSousClasse(&TSousClasse::EDUCATEUR, value);
}

QString TClasse::GetAccompagnateur() const
{
    return LitSousClasse(&TSousClasse::ACCOMPAGNATEUR);
}

void TClasse::SetAccompagnateur2(const QString &value)
{
    EcritSousClasse(&TSousClasse::ACCOMPAGNATEUR, value);
}

TDateTime TClasse::GetDatePublication() const
{
    return LitSousClasse(&TSousClasse::DATE_PUBLICATION);
}

void TClasse::SetDatePublication(TDateTime value)
{
    EcritSousClasse(&TSousClasse::DATE_PUBLICATION, value);
}

TDateTime TClasse::GetDatePublicationSms() const
{
    return LitSousClasse(&TSousClasse::DATE_PUBLICATION_SMS);
}

void TClasse::SetDatePublicationSms(TDateTime value)
{
    EcritSousClasse(&TSousClasse::DATE_PUBLICATION_SMS, value);
}

TDateTime TClasse::GetDatePublicationMail() const
{
    return LitSousClasse(&TSousClasse::DATE_PUBLICATION_MAIL);
}

void TClasse::SetDatePublicationMail(TDateTime value)
{
    EcritSousClasse(&TSousClasse::DATE_PUBLICATION_MAIL, value);
}

// The second session has columns of its own, so its dates never overwrite those of the first. This
// one is named DATE_PUBLICATION_LMV_2, while the SMS and mail columns simply add _2.
TDateTime TClasse::GetDatePublication2Sess() const
{
    return LitSousClasse(&TSousClasse::DATE_PUBLICATION_LMV_2);
}

void TClasse::SetDatePublication2Sess(TDateTime value)
{
    EcritSousClasse(&TSousClasse::DATE_PUBLICATION_LMV_2, value);
}

TDateTime TClasse::GetDatePublicationSms2Sess() const
{
    return LitSousClasse(&TSousClasse::DATE_PUBLICATION_SMS_2);
}

void TClasse::SetDatePublicationSms2Sess(TDateTime value)
{
    EcritSousClasse(&TSousClasse::DATE_PUBLICATION_SMS_2, value);
}

TDateTime TClasse::GetDatePublicationMail2Sess() const
{
    return LitSousClasse(&TSousClasse::DATE_PUBLICATION_MAIL_2);
}

void TClasse::SetDatePublicationMail2Sess(TDateTime value)
{
    EcritSousClasse(&TSousClasse::DATE_PUBLICATION_MAIL_2, value);
}

bool TClasse::GetIsCoursMercrediPM() const
{
    return LitSousClasse(&TSousClasse::FLG_COURS_MERCRE_PM);
}

void TClasse::SetIsCoursMercrediPM(bool value)
{
    EcritSousClasse(&TSousClasse::FLG_COURS_MERCRE_PM, value);
}

void TClasse::SetNumeroServiceRepas(int value)
{
    EcritSousClasse(&TSousClasse::NUMERO_SERVICE_REPAS, value);
}

// A number above 0 in the class's own row wins, otherwise the one set for the class code and site
// applies. With 0 in the row and 2 in NUM_SERVICE the result is 2, so storing 0 brings the general
// number back.
int TClasse::GetNumeroServiceRepas() const
{
    if (const TSousClasse *row = LigneSousClasse(); row && row->NUMERO_SERVICE_REPAS > 0)
        return row->NUMERO_SERVICE_REPAS;
    if (!Ecole)
        return 0;
    const TClasse2 *meal = Ecole->GetClasses2()->Find(ClasseCode, CodeImplantation);
    return meal ? meal->NUM_SERVICE : 0;
}

// TEcole::ReleaseProfesseurs calls this for each class, because the cached list holds teachers of
// the list being replaced.
void TClasse::ReleaseMatieresClasse()
{
    Cache.Release(TCacheClasse::MatieresClasse);
}
