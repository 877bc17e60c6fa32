/*
 * Creates the school's lists on first use, releases them when their data must be read afresh, and
 * hands out new pupil numbers. The getters return pointers that the school keeps owning, so a
 * pointer must not be held across the matching release. Some lists point into others, which is why
 * the releases of teachers and competences first clear or redirect what refers to the old objects
 * and destroy those last. Pupil numbers are worked out from the pupils table together with a
 * counter per year that workstations share.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Communes.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_Grille.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Class_Organisme.h"
#include "model/school/Class_Pays.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_DocDiscipline.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "model/student/Class_InfosElevesAnnees.h"
#include "model/student/Class_Parents.h"
#include "model/student/Class_Sorties.h"

#include <QHash>
#include <QRandomGenerator>

namespace {

// The field's object, created by `make` when the field is empty. A failed
// creation leaves the field empty.
template <class T, class Make> T *Cree(std::unique_ptr<T> &field, Make make)
{
    // make runs only for an empty field, so values it captures, such as the school year, are those
    // of the first call and later changes do not reach the object.
    if (!field)
        field = make();
    return field.get();
}

} // namespace

// ---------------------------------------------------------------- getters

TProfesseurs *TEcole::GetProfesseurs()
{
    return Cree(Professeurs, [] { return std::make_unique<TProfesseurs>(); });
}

TConges *TEcole::GetConges()
{
    return Cree(Conges, [this] { return std::make_unique<TConges>(AnneeScolaire); });
}

TClasses2 *TEcole::GetClasses2()
{
    return Cree(Classes2, [] { return std::make_unique<TClasses2>(); });
}

TMatieres *TEcole::GetMatieres()
{
    return Cree(Matieres, [] { return std::make_unique<TMatieres>(); });
}

TLibSorties *TEcole::GetLibSorties()
{
    return Cree(LibSorties, [] { return std::make_unique<TLibSorties>(); });
}

TListePays *TEcole::GetListePays()
{
    return Cree(ListePays, [] { return std::make_unique<TListePays>(); });
}

TListeCommunes *TEcole::GetListeCommunes()
{
    return Cree(ListeCommunes, [] { return std::make_unique<TListeCommunes>(); });
}

TParents *TEcole::GetParents()
{
    return Cree(Parents, [] { return std::make_unique<TParents>(); });
}

TParentsEleves *TEcole::GetParentsEleves()
{
    return Cree(ParentsEleves, [] { return std::make_unique<TParentsEleves>(); });
}

TListeEcole *TEcole::GetListeEcole()
{
    return Cree(ListeEcole, [] { return std::make_unique<TListeEcole>(); });
}

TOrganismes *TEcole::GetOrganismes()
{
    return Cree(Organismes, [] { return std::make_unique<TOrganismes>(); });
}

TInfosElevesAnnees *TEcole::GetInfosElevesAnnees()
{
    return Cree(InfosElevesAnnees, [this] { return std::make_unique<TInfosElevesAnnees>(AnneeScolaire); });
}

TDocDiscipline *TEcole::GetDocDiscipline()
{
    return Cree(DocDiscipline, [] { return std::make_unique<TDocDiscipline>(DataModule1->DBItm); });
}

TMatieresModules *TEcole::GetMatieresModules()
{
    return Cree(MatieresModules, [this] { return std::make_unique<TMatieresModules>(AnneeScolaire); });
}

TAllNewGrilles *TEcole::GetAllNewGrilles()
{
    return Cree(AllNewGrilles, [] { return std::make_unique<TAllNewGrilles>(); });
}

TGarderies *TEcole::GetGarderies()
{
    return Cree(Garderies, [this] { return std::make_unique<TGarderies>(AnneeScolaire); });
}

// The earlier year is a complete TEcole with caches of its own, owned by this one. It takes over
// the level and site filters as they are when it is first asked for.
TEcole *TEcole::GetEcolePrecedente()
{
    return Cree(EcolePrecedente, [this] {
        return std::make_unique<TEcole>(NiveauFiltre, AnneeScolaire - 1, CodeImplantationFiltre, false,
                                        TDateTime(), ListeImplantations, true);
    });
}

// Built straight from AnneeScolaire - 2, not through GetEcolePrecedente, so asking for it does not
// create the year in between. Asking the previous school for its own previous one gives a
// different object for the same year.
TEcole *TEcole::GetEcoleAvantPrecedente()
{
    return Cree(EcoleAvantPrecedente, [this] {
        return std::make_unique<TEcole>(NiveauFiltre, AnneeScolaire - 2, CodeImplantationFiltre, false,
                                        TDateTime(), ListeImplantations, true);
    });
}

TPersonnels *TEcole::GetPersonnels()
{
    return Cree(Personnels, [this] { return std::make_unique<TPersonnels>(this); });
}

// GetMatieres runs inside the creation, so the subject list exists before the object that receives
// it.
TProfesseursEffectifs *TEcole::GetProfesseursEffectifs()
{
    return Cree(ProfesseursEffectifs,
                [this] { return std::make_unique<TProfesseursEffectifs>(this, GetMatieres()); });
}

// Finds the group by class code and site, or creates it. The returned pointer survives later
// additions, because the container holds owning pointers and not the groups themselves, but
// LibereGroupesClasses ends it.
TGroupeClasses *TEcole::GetGroupeClasses(const QString &code, const QString &implantation)
{
    // Without several sites the key has an empty site, so calls with different implantations share
    // one group. Storing the site passed in would give duplicates for the same class code.
    const QString site = IsMultiImplantation() ? implantation : QString();
    for (const auto &groupes : GroupesClasses)
        if (groupes->ClasseCode == code && groupes->Implantation == site)
            return groupes.get();
    GroupesClasses.push_back(std::make_unique<TGroupeClasses>(code, site, this));
    return GroupesClasses.back().get();
}

// ---------------------------------------------------------------- releases

void TEcole::LibereGroupesClasses()
{
    GroupesClasses.clear();
}

// Visits the class-subject lists held in the two slots of each grid and in the slot of each class.
// A slot that yields no list is skipped, so visitors can take a real list for granted.
template <class Visit> void TEcole::PourChaqueMatieresClasse(Visit visit)
{
    auto visite = [&visit](TOwnedSlot &slot) {
        if (TMatieresClasse *liste = slot.Get<TMatieresClasse>())
            visit(*liste);
    };
    if (Grilles)
        for (int g = 0; g < Grilles->Count(); ++g) {
            TGrille *grille = Grilles->GetItem(g);
            visite(grille->Cache.Slot(TCacheGrille::MatieresClasse));
            visite(grille->Cache.Slot(TCacheGrille::MatieresClassePrecedentes));
        }
    for (const auto &classe : m_classes)
        visite(classe->Cache.Slot(TCacheClasse::MatieresClasse));
}

// Replaces the teacher list while other objects still point into the old one. The order matters:
// the new list is built first, holders of old teachers are cleared or redirected next, and the old
// list dies last. Teacher pointers taken before the call are invalid afterwards.
void TEcole::ReleaseProfesseurs()
{
    // Built before anything is dropped, so an exception here leaves the existing lists as they
    // were.
    auto nouveaux = std::make_unique<TProfesseurs>();
    LibereGroupesClasses();
    // The class-subject lists and the grids' juries hold teachers of the old
    // list: they go, and are read again on their next use.
    if (Grilles) {
        Grilles->ReleaseMatieresClasse();
        for (int g = 0; g < Grilles->Count(); ++g) {
            TGrille *grille = Grilles->GetItem(g);
            grille->Cache.Release(TCacheGrille::MatieresClassePrecedentes);
            grille->Cache.Release(TCacheGrille::JurysClasse);
        }
    }
    for (const auto &classe : m_classes)
        classe->ReleaseMatieresClasse();
    // The sub-classes keep their pending changes: their titulars are pointed
    // at the new list (none when a teacher has no row).
    if (SousClasses) {
        auto repointe = [&nouveaux](TProfesseur *&teacher) {
            // Reads the Id from the old teacher, which must therefore still be alive. A teacher
            // whose Id is not above 0 cannot be looked up and becomes null.
            if (teacher)
                teacher = teacher->Id > 0 ? nouveaux->FindById(teacher->Id) : nullptr;
        };
        for (int i = 0; i < SousClasses->Count(); ++i) {
            TSousClasse *s = SousClasses->GetItem(i);
            repointe(s->TITULAIRE);
            repointe(s->COTITULAIRE);
        }
        // Rows removed from the collection but still kept in Deleted hold teacher pointers too,
        // and would otherwise keep addresses in the destroyed list.
        for (TBaseObject *item : SousClasses->Deleted) {
            auto *s = static_cast<TSousClasse *>(item);
            repointe(s->TITULAIRE);
            repointe(s->COTITULAIRE);
        }
        // The address stays valid after the move below, which transfers ownership without moving
        // the list itself.
        SousClasses->Professeurs = nouveaux.get();
    }
    // This assignment destroys the old list, so it has to come after the redirection above.
    Professeurs = std::move(nouveaux);
}

// The catalogues are destroyed at the very end, once the lists and the cache that depend on them
// have let go.
void TEcole::ReleaseCompetences()
{
    // Lists whose competences come from these catalogues drop them; their
    // users hand them the new catalogues before they open competences again.
    const TCompetences *competences = Competences.get();
    const TCompetencesPIA *competencesPIA = CompetencesPIA.get();
    PourChaqueMatieresClasse([&](TMatieresClasse &liste) {
        // The null tests keep a catalogue that was never created from matching lists that have
        // none either, since two null pointers compare equal.
        if ((competences && liste.Competences == competences) ||
            (competencesPIA && liste.CompetencesPIA == competencesPIA))
            liste.ReleaseCompetences();
    });
    // Built over the PIA competences.
    Cache(TCacheEcole::CompetenceEngagements).Release();
    Competences.reset();
    CompetencesPIA.reset();
}

void TEcole::ReleaseConges()
{
    Conges.reset();
}

void TEcole::ReleaseCodesDocuments()
{
    Cache(TCacheEcole::CodesDocuments).Release();
}

// RepasPaiements is dropped here and in ReleasePaiements, so it goes when either the meals or the
// payments are released. The RepasCharges flag is reset together with the slot of the meals and
// must stay in step with it.
void TEcole::ReleaseRepas()
{
    Cache(TCacheEcole::RepasEleves).Release();
    RepasCharges = false;
    Cache(TCacheEcole::RepasPaiements).Release();
}

void TEcole::ReleasePaiements()
{
    Cache(TCacheEcole::RepasPaiements).Release();
    Cache(TCacheEcole::PaiementsEleves).Release();
}

void TEcole::ReleaseTypesRepas()
{
    Cache(TCacheEcole::TypesRepas).Release();
}

void TEcole::ReleaseFraisItemsEleves()
{
    Cache(TCacheEcole::FraisItemsEleves).Release();
}

void TEcole::ReleaseActivites()
{
    Cache(TCacheEcole::AllActiviteEleve).Release();
    Cache(TCacheEcole::AllActivite).Release();
}

void TEcole::ReleaseEvaluationsPVEModifiees()
{
    Cache(TCacheEcole::EvaluationsPVEModifiees).Release();
}

void TEcole::ReleaseListesApprentissage()
{
    ElevesBesoinsSpecifiques.reset();
    ElevesIntegration.reset();
}

void TEcole::ReleaseQueryDoublons()
{
    QueryDoublons.reset();
}

void TEcole::ReleaseDocumentsEleves()
{
    PourChaqueEleve([](TEleve &e) { e.ReleaseDocuments(); });
}

// Bulletins and evaluations go together, so a pupil does not keep one beside a fresh copy of the
// other.
void TEcole::ReleaseBulletinsEleves()
{
    PourChaqueEleve([](TEleve &e) {
        e.ReleaseBulletins();
        e.ReleaseEvaluations();
    });
}

void TEcole::ReleaseGarderiesEleves()
{
    PourChaqueEleve([](TEleve &e) { e.ReleaseGarderies(); });
}

void TEcole::ReleaseRegistresDiscipline()
{
    PourChaqueEleve([](TEleve &e) { e.ReleaseRegistreDiscipline(); });
}

void TEcole::ReleaseAbsencesEleves()
{
    PourChaqueEleve([](TEleve &e) { e.ReleaseAbsences(); });
}

// Overwrites the register information with a default value. It sits in the pupil by value, so
// there is no object to release.
void TEcole::EffaceRegistres()
{
    PourChaqueEleve([](TEleve &e) { e.InfoRegistre = TInfoRegistreClasse(); });
}

// ---------------------------------------------------------------- services

TDateTime TEcole::GetDateServeur() const
{
    return DataModule1->GetServerDateTime();
}

namespace {

// The two digits that open the numbers of a year.
QString PrefixeNumerosAnnee(std::int32_t annee)
{
    return QString::number(annee).rightJustified(4, QLatin1Char('0')).mid(2, 2);
}

// The highest number of the year already given, whoever gave it: the
// internal numbers and the matricules written by the enrolment share one
// range, so neither may hand out the other's.
int PlusHautNumeroAnnee(const QString &prefixe)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // The columns are compared as text. With the length fixed at six, text order agrees with
    // numeric order for digits, so the bounds select exactly one year's numbers.
    q.SQL().Add(QStringLiteral("select CTI_ID from ELEVES where length(CTI_ID) = 6 "
                               "and CTI_ID > :sDebut and CTI_ID <= :sFin "
                               "union all select MATRICULE from ELEVES where length(MATRICULE) = 6 "
                               "and MATRICULE > :sDebutM and MATRICULE <= :sFinM"));
    q.ParamByName(QStringLiteral("sDebut")).SetAsString(prefixe + QStringLiteral("0000"));
    q.ParamByName(QStringLiteral("sFin")).SetAsString(prefixe + QStringLiteral("9999"));
    q.ParamByName(QStringLiteral("sDebutM")).SetAsString(prefixe + QStringLiteral("0000"));
    q.ParamByName(QStringLiteral("sFinM")).SetAsString(prefixe + QStringLiteral("9999"));
    q.Open();
    int plusHaut = QString(prefixe + QStringLiteral("0000")).toInt();
    for (q.First(); !q.Eof(); q.Next()) {
        int n = 0;
        // Text such as "2312A4" lies within the text bounds without being a number, and is passed
        // over.
        if (TryStrToInt(q.Fields(0).AsString(), n))
            plusHaut = std::max(plusHaut, n);
    }
    q.Close();
    return plusHaut;
}

} // namespace

// Proposes the next number without reserving it: the counter is read but not raised, so two calls
// in a row can give the same result. With 230041 as the highest in the table and 230044 in the
// counter, it returns "230045". GetProchainCtiId is the one that draws a number.
QString TEcole::GetNouveauMatricule(std::int32_t annee)
{
    const QString prefixe = PrefixeNumerosAnnee(annee);
    int plusHaut = PlusHautNumeroAnnee(prefixe);
    // A number drawn by a workstation that has not written its pupil yet.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM COMPTEUR_FONCTIONEL WHERE NOM = :sNom"));
    q.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("CTI_ID_") + prefixe);
    q.Open();
    if (!q.IsEmpty() && !q.Fields(0).IsNull())
        plusHaut = std::max(plusHaut, q.Fields(0).AsInteger());
    q.Close();
    // The padding restores zeros lost in the conversion to a number: for prefix "05" the first
    // number is 50001 and becomes "050001".
    return QString::number(plusHaut + 1).rightJustified(6, QLatin1Char('0'));
}

// Draws a number from the year's shared counter, first bringing the counter level with the table.
// The insert serves a year without a counter, the update one whose counter lags behind. With
// 230041 in the table and 230038 in the counter, the counter is raised to 230041 before the draw.
// An empty string means the draw failed, so callers must test for it.
QString TEcole::GetProchainCtiId(std::int32_t annee)
{
    // Numbers of a year: six digits, the first two the year's third and fourth.
    const QString prefixe = PrefixeNumerosAnnee(annee);
    const int plusHaut = PlusHautNumeroAnnee(prefixe);

    // The counter of the year starts at that number and only ever rises, so
    // that two workstations drawing at once get two numbers.
    const QString compteur = QStringLiteral("CTI_ID_") + prefixe;
    TQueryInternal w;
    // Both servers spell this upsert alike.
    w.SQL().Add(QStringLiteral("INSERT INTO COMPTEUR_FONCTIONEL (NOM, VALEUR) VALUES (:sNom, :iValeur) "
                               "ON CONFLICT (NOM) DO NOTHING"));
    w.ParamByName(QStringLiteral("sNom")).SetAsString(compteur);
    w.ParamByName(QStringLiteral("iValeur")).SetAsInteger(plusHaut);
    w.ExecSQL();
    w.SQL().Clear();
    w.SQL().Add(QStringLiteral(
        "UPDATE COMPTEUR_FONCTIONEL SET VALEUR = :iValeur WHERE NOM = :sNom AND VALEUR < :iValeur"));
    w.ParamByName(QStringLiteral("sNom")).SetAsString(compteur);
    w.ParamByName(QStringLiteral("iValeur")).SetAsInteger(plusHaut);
    w.ExecSQL();

    const int numero = DataModule1->NextGlobalCounter(compteur);
    if (numero < 0)
        return QString();
    return QString::number(numero).rightJustified(6, QLatin1Char('0'));
}

void TEcole::GenereMotDePasse(QString &motDePasse) const
{
    // A family's password opens its account on the platform: drawn from the
    // system's secure source. The program's own generator is foretold by
    // whoever has seen enough of its outputs.
    motDePasse.clear();
    for (int i = 0; i < 8; ++i)
        motDePasse += QChar(u'a' + QRandomGenerator::system()->bounded(25));
}
