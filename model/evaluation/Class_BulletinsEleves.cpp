/*
 * Creates, reads, caches and saves the pupils' report cards. A card belongs to a collection tied
 * to one year and one class definition, and the pupil keeps his collection in a cache slot that
 * GetBulletin fills on demand. PrechargeBulletins fills the same slots for many pupils with
 * grouped reads, and TCartesEnAvance calls it lot by lot during a walk, releasing what was read
 * but not served. CreeBulletin builds and saves a card, empties the slot, then carries over the
 * grades of the card held earlier in the year under another definition.
 */
#include "model/evaluation/Class_BulletinsEleves.h"

#include "core/BulletinModelFamilies.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/VerrouPeriodes.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

namespace {
QString CarteCol(const char *name)
{
    return QString::fromLatin1(name);
}

// The slots of the pupil's report cards: the current card's collection,
// the earlier one of the year (a class change).
enum TSlotBulletin : int { kSlotCourant = 0, kSlotAncien = 1 };

// Both bounds are included, so a period still contains its last day.
bool CarteContient(const TBulletinElevePeriode *p, TDateTime jour)
{
    return p->GetDateDebut().Value() <= jour.Value() && p->GetDateFin().Value() >= jour.Value();
}

// The previous years' cards exist only in the ordinary secondary schools.
bool CarteSecondaireOrdinaire(const TEleve *eleve)
{
    return !eleve->IsClasseFondamentale() &&
           !GlobalParams.SRCINFELEV.contains(QStringLiteral("spécialisé"), Qt::CaseInsensitive);
}

// The pupil's card of another year, through that year's object; null when
// he has none.
TBulletinEleve *CarteAutreAnnee(TEcole *annee, int eleveId)
{
    TEleve *autre = annee ? annee->GetEleveById(eleveId) : nullptr;
    if (!autre)
        return nullptr;
    // GetBulletin throws when the grid has no definition or the pupil no card. For another year
    // that is an ordinary answer, so it becomes null here.
    try {
        return autre->GetBulletin();
    } catch (const Exception &) {
        return nullptr;
    }
}
} // namespace

// --- card --------------------------------------------------------------------

TBulletinEleve::TBulletinEleve(TEleve *eleve) : Eleve(eleve)
{
    if (eleve)
        AnneeScolaire = eleve->AnneeScolaire;
}

TBulletinEleve::~TBulletinEleve() = default;

// Opens a save scope on the card. Scopes nest by counting, and while one is open the first date
// obtained by DateSauvegarde serves for the rest of the save.
TBulletinEleve::TSauvegarde::TSauvegarde(TBulletinEleve *bulletin) : m_bulletin(bulletin)
{
    ++m_bulletin->m_sauvegardes;
}

TBulletinEleve::TSauvegarde::~TSauvegarde()
{
    // Only the end of the outermost scope forgets the date, so the next save asks for a new one.
    if (--m_bulletin->m_sauvegardes == 0)
        m_bulletin->m_dateSauvegarde.reset();
}

TDateTime TBulletinEleve::DateSauvegarde()
{
    if (m_dateSauvegarde)
        return *m_dateSauvegarde;
    // Passed as a function so that a covering transaction can supply the time itself; without one
    // it is called directly.
    const auto lire = [this] {
        return Eleve && Eleve->Ecole ? Eleve->Ecole->GetDateServeur() : DataModule1->GetServerDateTime();
    };
    // Cards saved in one transaction (an import) share its time.
    TSaveTransaction *tx = TSaveTransaction::Covering(DataModule1->DBItm);
    const TDateTime date = tx ? tx->ServerTime(lire) : lire();
    // Outside a scope the date is not kept, because no destructor would come to clear it and later
    // saves would reuse a stale time.
    if (m_sauvegardes > 0)
        m_dateSauvegarde = date;
    return date;
}

// Built at the first call and owned by the card, so the pointer is never null and lasts as long as
// the card.
TBulletinElevePeriodes *TBulletinEleve::GetPeriodes()
{
    if (!m_periodes)
        m_periodes = std::make_unique<TBulletinElevePeriodes>(this);
    return m_periodes.get();
}

TModeleBulletin *TBulletinEleve::GetModeleBulletin() const
{
    return ClasseBulletin ? ClasseBulletin->Modele : nullptr;
}

// Fills an empty card with one period per definition period and one line per class subject, in
// memory only; the caller saves. ClasseBulletin and MatieresClasse must be set beforehand, which
// the collection's Add does.
void TBulletinEleve::CreePeriodes()
{
    TBulletinElevePeriodes *periodes = GetPeriodes();
    // Existing periods are never rebuilt, as that would lose or double their grades; the user is
    // offered an update of the subjects instead.
    if (periodes->Count() > 0) {
        const QString message = QStringLiteral("Il existe déjà des périodes pour ce bulletin");
        ShowInfo(message);
        if (AskConfirmation(message + QLatin1Char('\n') + QStringLiteral("Mise à jour ?")))
            MetAJourMatieres();
        return;
    }
    if (!ClasseBulletin)
        return;
    QList<TClasseBulletinPeriode *> definitions;
    TClasseBulletinPeriodes *source = ClasseBulletin->GetPeriodes();
    for (int i = 0; i < source->Count(); ++i)
        definitions << source->GetItem(i);
    // The order matters beyond display: other methods address periods by position and take
    // position 0 for the first period.
    std::stable_sort(definitions.begin(), definitions.end(),
                     [](const TClasseBulletinPeriode *a, const TClasseBulletinPeriode *b) {
                         return a->PERIODENUM < b->PERIODENUM;
                     });
    const TModeleBulletin *modele = GetModeleBulletin();
    const bool cumul = modele && IsBulletinModelSetC(modele->Id);
    for (const TClasseBulletinPeriode *definition : definitions) {
        auto *periode = new TBulletinElevePeriode(this);
        periode->PERIODE_NUM = definition->PERIODENUM;
        periodes->Add(periode);
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        TBulletinEleve *precedent = cumul && Eleve ? Eleve->GetBulletinAnneePrecedente() : nullptr;
        for (int i = 0; MatieresClasse && i < MatieresClasse->Count(); ++i) {
            TMatiereClasse *mc = MatieresClasse->GetItem(i);
            // A subject with a parent gets no line of its own; MetAJourMatieres applies the same
            // rule.
            if (mc->Parent)
                continue;
            auto *ligne = new TBulletinEleveMatiere;
            ligne->MatiereClasse = mc;
            ligne->MATIEREID = mc->Id;
            // For the models of set C, the first period's subjects of type 3 start with a figure
            // carried from last year's card in COTE_2. The match goes through the subject's
            // identifier, since class subjects differ from year to year.
            if (periode->PERIODE_NUM == 1 && precedent && mc->TYPE_MATIERE == 3 && mc->Matiere) {
                TBulletinElevePeriodes *anciennes = precedent->GetPeriodes();
                if (anciennes->Count() > 0) {
                    const TBulletinEleveMatiere *ancienne =
                        anciennes->GetItem(0)->GetMatieres()->GetByMatiere(mc->Matiere->Id);
                    // The accumulation stops at the third period of the old card, or at its last
                    // if it has fewer: five periods give index 2, two periods give index 1.
                    if (ancienne)
                        ancienne->GetCumul(anciennes->GetItem(std::min(2, anciennes->Count() - 1)),
                                           ligne->COTE_2);
                }
            }
            lignes->Add(ligne);
        }
        // Last year's card was fetched for this copy, so it is let go once the period's lines are
        // built.
        if (precedent)
            Eleve->ReleaseBulletinAnneePrecedente();
    }
}

// Brings an existing card in line with the subjects of its class: rows of deleted class subjects
// go, missing lines are added to each period, and the whole is saved in one transaction. Lines
// already there keep their grades.
void TBulletinEleve::MetAJourMatieres()
{
    TBulletinElevePeriodes *periodes = GetPeriodes();
    WithDistributorErrors([&] {
        // Opened before the transaction and therefore closed after it, so that one date covers the
        // whole save.
        TSauvegarde sauvegarde(this);
        TSaveTransaction tx;
        // An identifier of -1 marks a card not yet saved, which has no rows to delete.
        if (Id != -1) {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral(
                "DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = :iBulletin AND MATIEREID "
                "NOT IN (SELECT MATIERESCLASSEID FROM MATIERES_CLASSES)"));
            q.ParamByName(QStringLiteral("iBulletin")).SetAsInteger(Id);
            q.ExecSQL();
        }
        for (int p = 0; p < periodes->Count(); ++p) {
            TBulletinEleveMatieres *lignes = periodes->GetItem(p)->GetMatieres();
            for (int i = 0; MatieresClasse && i < MatieresClasse->Count(); ++i) {
                TMatiereClasse *mc = MatieresClasse->GetItem(i);
                if (mc->Parent || lignes->GetByMatiereClasseId(mc->Id))
                    continue;
                auto *ligne = new TBulletinEleveMatiere;
                ligne->MatiereClasse = mc;
                ligne->MATIEREID = mc->Id;
                lignes->Add(ligne);
            }
            // New lines were added after the existing ones, so the lines are put in order again
            // before saving.
            lignes->Ordonne();
        }
        periodes->SaveAll();
        tx.Commit();
    });
}

// Applies a position in the model's list to the card's own list, which supposes that both follow
// the same order. An index out of range gives null, so callers may ask for position 0 of an empty
// card.
TBulletinElevePeriode *TBulletinEleve::PeriodeDuModele(int index)
{
    TBulletinElevePeriodes *periodes = GetPeriodes();
    return index >= 0 && index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

TBulletinElevePeriode *TBulletinEleve::GetPeriodeOuverte()
{
    TModeleBulletin *modele = GetModeleBulletin();
    return modele ? PeriodeDuModele(modele->GetPeriodes()->IndexOfLastOpen()) : nullptr;
}

// The first period that contains today or, between periods and after the last, the one that ended
// most recently. Null when no period has ended yet and none contains today.
TBulletinElevePeriode *TBulletinEleve::GetPeriodeCourante()
{
    const TDateTime jour = Clock::Today();
    TBulletinElevePeriodes *periodes = GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i)
        if (CarteContient(periodes->GetItem(i), jour))
            return periodes->GetItem(i);
    TBulletinElevePeriode *plusProche = nullptr;
    double ecart = 99999;
    for (int i = 0; i < periodes->Count(); ++i) {
        const double jours = jour.Value() - periodes->GetItem(i)->GetDateFin().Value();
        // Periods still to come have a negative gap and are passed over. With ends 20 and 5 days
        // ago, the gap of 5 wins.
        if (jours > 0 && jours < ecart) {
            ecart = jours;
            plusProche = periodes->GetItem(i);
        }
    }
    return plusProche;
}

TBulletinElevePeriode *TBulletinEleve::GetPeriodeSecondeSession()
{
    TModeleBulletin *modele = GetModeleBulletin();
    if (!modele)
        return nullptr;
    const TModeleBulletinPeriode *rattrapage = nullptr;
    TModeleBulletinPeriodes *source = modele->GetPeriodes();
    // No break: if the model has several periods of type 4, the last one is kept.
    for (int i = 0; i < source->Count(); ++i)
        if (source->GetItem(i)->TYPE_PERIODE == 4)
            rattrapage = source->GetItem(i);
    // The step from model to card goes through the period number here, not the position, so it
    // holds even if the two lists differ in length.
    return rattrapage ? GetPeriodes()->FindPeriode(rattrapage->PERIODENUM) : nullptr;
}

// One formatted grade or one remark on a single line is enough; blanks alone do not count as a
// remark. The class teacher's comment counts only on request and only for models that answer true
// to EstSerie800.
bool TBulletinEleve::PeriodeRemplie(TBulletinElevePeriode *periode, bool commentaire)
{
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        QString cote;
        lignes->GetItem(i)->GetCoteFormatee(cote);
        if (!cote.isEmpty() || !lignes->GetItem(i)->GetRemarques().trimmed().isEmpty())
            return true;
    }
    const TModeleBulletin *modele = GetModeleBulletin();
    return commentaire && modele && modele->EstSerie800() &&
           !periode->GetCommentaireTitulaire().trimmed().isEmpty();
}

// Picks the filled period with the latest end date, whatever the order of the list; on equal dates
// the first one stays. With nothing filled it falls back to the first period, so a result does not
// prove that grades exist.
TBulletinElevePeriode *TBulletinEleve::GetDernierePeriodeRemplieObjet()
{
    TBulletinElevePeriodes *periodes = GetPeriodes();
    TBulletinElevePeriode *trouvee = nullptr;
    for (int i = 0; i < periodes->Count(); ++i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        if (PeriodeRemplie(p, false) && (!trouvee || p->GetDateFin().Value() > trouvee->GetDateFin().Value()))
            trouvee = p;
    }
    return trouvee ? trouvee : PeriodeDuModele(0);
}

// Same search as GetDernierePeriodeRemplieObjet, but the class teacher's comment can make a period
// count as filled, and the answer is a PERIODE_NUM. Zero means that the card has no period at all.
int TBulletinEleve::GetDernierePeriodeRemplie()
{
    TBulletinElevePeriodes *periodes = GetPeriodes();
    TBulletinElevePeriode *trouvee = nullptr;
    for (int i = 0; i < periodes->Count(); ++i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        if (PeriodeRemplie(p, true) && (!trouvee || p->GetDateFin().Value() > trouvee->GetDateFin().Value()))
            trouvee = p;
    }
    if (!trouvee)
        trouvee = PeriodeDuModele(0);
    return trouvee ? trouvee->PERIODE_NUM : 0;
}

bool TBulletinEleve::EstPeriodeFinale(TDateTime date)
{
    try {
        TModeleBulletin *modele = GetModeleBulletin();
        if (!modele)
            return false;
        TModeleBulletinPeriodes *source = modele->GetPeriodes();
        const int n = source->Count();
        if (n == 0)
            return false;
        const TModeleBulletinPeriode *derniere = source->GetItem(n - 1);
        bool finale = false;
        // A closing period of type 4 is the second session, so the final stretch already begins
        // with the period before it. A model made of that period alone has no final stretch.
        if (derniere->TYPE_PERIODE == 4)
            finale = n >= 2 && date.Value() >= source->GetItem(n - 2)->DATE_DEBUT.Value();
        else
            finale = date.Value() >= derniere->DATE_DEBUT.Value();
        // For total type 6 this replaces the answer above: the final stretch starts at the last
        // but one of the card's periods. With seven periods that is position 5, whose start date
        // is read from the model.
        if (modele->TYPE_TOTAL == 6) {
            const int position = GetPeriodes()->Count() - 2;
            if (position >= 0 && position < n)
                finale = date.Value() >= source->GetItem(position)->DATE_DEBUT.Value();
        }
        return finale;
    } catch (const Exception &) {
        return false;
    }
}

// Appends to the list without clearing it, so that a caller can gather several periods; callers
// clear it first. Returns only the number added by this call. A grade made of blanks is missing,
// whereas "NC" is not.
int TBulletinEleve::ListeManquantes(TBulletinElevePeriode *periode, QList<TBulletinEleveMatiere *> &liste)
{
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    int n = 0;
    for (int i = 0; i < lignes->Count(); ++i)
        if (lignes->GetItem(i)->COTE.trimmed().isEmpty()) {
            liste << lignes->GetItem(i);
            ++n;
        }
    return n;
}

int TBulletinEleve::ListeCotesManquantesAujourdhui(QList<TBulletinEleveMatiere *> &liste, QString &libelle)
{
    liste.clear();
    const TDateTime jour = Clock::Today();
    TBulletinElevePeriodes *periodes = GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        // If two periods overlap today, the missing grades of both are gathered and the label is
        // that of the later one in the list. The label is left untouched when no period matches.
        if (!CarteContient(p, jour))
            continue;
        libelle = p->GetLibelle();
        ListeManquantes(p, liste);
    }
    return static_cast<int>(liste.size());
}

int TBulletinEleve::ListeCotesManquantesPeriodeOuverte(QList<TBulletinEleveMatiere *> &liste,
                                                       QString &libelle)
{
    liste.clear();
    TBulletinElevePeriode *p = GetPeriodeOuverte();
    if (!p)
        return 0;
    libelle = p->GetLibelle();
    return ListeManquantes(p, liste);
}

// Writes "NC" on the lines of one period that have no grade, and saves that period's lines only.
// Grades already present are not touched.
void TBulletinEleve::AjouteNC(const TModeleBulletinPeriode *periodeModele)
{
    TBulletinElevePeriode *p =
        periodeModele ? GetPeriodes()->FindPeriode(periodeModele->PERIODENUM) : nullptr;
    if (!p)
        return;
    TBulletinEleveMatieres *lignes = p->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        if (l->COTE.trimmed().isEmpty()) {
            l->COTE = QStringLiteral("NC");
            // The line is already in the collection; it is handed to Add again after the change
            // and before Save, as RecupereAncienBulletin also does.
            lignes->Add(l);
        }
    }
    lignes->Save();
}

void TBulletinEleve::GetCote3Matiere(const TMatiere *matiere, const TBulletinElevePeriode *periode,
                                     QString &texte)
{
    texte.clear();
    if (!matiere || !periode)
        return;
    // The period given may come from another card, so its counterpart is found here by number, and
    // the line by the subject's identifier.
    TBulletinElevePeriode *p = GetPeriodes()->FindPeriode(periode->PERIODE_NUM);
    if (const TBulletinEleveMatiere *l = p ? p->GetMatieres()->GetByMatiere(matiere->Id) : nullptr)
        l->GetCote3Formatee(texte);
}

// Tells whether a carried figure exists, for total type 3 only. The first period is enough to look
// at, since CreePeriodes writes COTE_2 there for subjects of type 3.
bool TBulletinEleve::HasCote2Type3()
{
    const TModeleBulletin *modele = GetModeleBulletin();
    TBulletinElevePeriode *premiere = PeriodeDuModele(0);
    if (!modele || modele->TYPE_TOTAL != 3 || !premiere)
        return false;
    TBulletinEleveMatieres *lignes = premiere->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        if (l->MatiereClasse && l->MatiereClasse->TYPE_MATIERE == 3 && !l->COTE_2.isEmpty())
            return true;
    }
    return false;
}

// Reads the first period only: CreePeriodes gives each period the same subjects, so one stands for
// the whole card. The three methods that follow rely on this too.
bool TBulletinEleve::HasMatiereType8()
{
    QList<TBulletinEleveMatiere *> lignes;
    TBulletinElevePeriode *premiere = PeriodeDuModele(0);
    for (int i = 0; premiere && i < premiere->GetMatieres()->Count(); ++i)
        if (const TMatiereClasse *mc = premiere->GetMatieres()->GetItem(i)->MatiereClasse;
            mc && mc->TYPE_MATIERE == 8)
            return true;
    return false;
}

bool TBulletinEleve::HasMatiereType9()
{
    TBulletinElevePeriode *premiere = PeriodeDuModele(0);
    for (int i = 0; premiere && i < premiere->GetMatieres()->Count(); ++i)
        if (const TMatiereClasse *mc = premiere->GetMatieres()->GetItem(i)->MatiereClasse;
            mc && mc->TYPE_MATIERE == 9)
            return true;
    return false;
}

int TBulletinEleve::ListeMatieresClasse(QList<QPair<QString, TMatiere *>> &liste)
{
    liste.clear();
    TBulletinElevePeriode *premiere = PeriodeDuModele(0);
    for (int i = 0; premiere && i < premiere->GetMatieres()->Count(); ++i) {
        const TMatiereClasse *mc = premiere->GetMatieres()->GetItem(i)->MatiereClasse;
        // Lines without a class subject or without its subject are left out, so the count may be
        // lower than the number of lines.
        if (mc && mc->Matiere)
            liste.append({QString::number(mc->Matiere->Id), mc->Matiere});
    }
    return static_cast<int>(liste.size());
}

// The list holds pointers to the card's own lines; they must not be deleted by the caller nor used
// once the card is released.
int TBulletinEleve::ListeLignesType7(QList<TBulletinEleveMatiere *> &liste)
{
    liste.clear();
    TBulletinElevePeriode *premiere = PeriodeDuModele(0);
    for (int i = 0; premiere && i < premiere->GetMatieres()->Count(); ++i) {
        TBulletinEleveMatiere *l = premiere->GetMatieres()->GetItem(i);
        if (l->MatiereClasse && l->MatiereClasse->TYPE_MATIERE == 7)
            liste << l;
    }
    return static_cast<int>(liste.size());
}

// --- collections -------------------------------------------------------------

TBulletinsEleves::TBulletinsEleves(int anneeScolaire, TEcole *ecole, TMatieresClasse *matieresClasse,
                                   TClasseBulletin *classeBulletin)
    : TBulletinsEleves(anneeScolaire, ecole, matieresClasse, classeBulletin, TSansLecture{})
{
    // During this constructor a virtual call reaches this class's SetSQL and EleveDeLigne, not a
    // derived one's. That is why the single-pupil collection goes through the constructor that
    // does not read and calls Load itself.
    Load();
}

TBulletinsEleves::TBulletinsEleves(int anneeScolaire, TEcole *ecole, TMatieresClasse *matieresClasse,
                                   TClasseBulletin *classeBulletin, TSansLecture)
    : AnneeScolaire(anneeScolaire), Ecole(ecole), MatieresClasse(matieresClasse),
      ClasseBulletin(classeBulletin)
{
}

// The cards of the definition only: another definition's card would be read
// with class subjects that are not its own.
void TBulletinsEleves::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_ELEVE WHERE ANNEESCOLAIRE = :iAnnee AND BULLETINCLASSEID = "
                       ":iDefinition ORDER BY BULLETINID");
    KeyField = QStringLiteral("BULLETINID");
    CounterName = QStringLiteral("BULLETIN_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    // Without a definition the query is given -1, the value that also marks an unsaved definition.
    Query->ParamByName(QStringLiteral("iDefinition")).SetAsInteger(ClasseBulletin ? ClasseBulletin->Id : -1);
}

// Hook used by LoadItems to attach a row to its pupil. It may return null, for instance when there
// is no school, and the card then exists without a pupil.
TEleve *TBulletinsEleves::EleveDeLigne(int eleveId) const
{
    return Ecole ? Ecole->GetEleveById(eleveId) : nullptr;
}

void TBulletinsEleves::LoadItems()
{
    TQuery &q = *Query;
    // The fields are looked up once; the references give the values of the current row as the loop
    // advances.
    const TField &id = q.FieldByName(KeyField);
    const TField &eleve = q.FieldByName(CarteCol("ELEVEID"));
    while (!q.Eof()) {
        auto *b = new TBulletinEleve(EleveDeLigne(eleve.AsInteger()));
        Items.append(b);
        b->Id = id.AsInteger();
        b->AnneeScolaire = AnneeScolaire;
        b->ClasseBulletin = ClasseBulletin;
        b->MatieresClasse = MatieresClasse;
        // Comes last, because the collection of periods is built from the card and needs its
        // identifier and definition in place.
        b->GetPeriodes();
        q.Next();
    }
}

void TBulletinsEleves::WriteItem(int index)
{
    const TBulletinEleve *b = GetItem(index);
    TQuery &q = *Query;
    TField &eleve = q.FieldByName(CarteCol("ELEVEID"));
    // A card without a pupil leaves ELEVEID as it stands in the row, whereas a missing definition
    // is written as null below.
    if (b->Eleve)
        eleve.SetAsInteger(b->Eleve->ELEVE_ID);
    q.FieldByName(CarteCol("ANNEESCOLAIRE")).SetAsInteger(AnneeScolaire);
    TField &definition = q.FieldByName(CarteCol("BULLETINCLASSEID"));
    if (b->ClasseBulletin)
        definition.SetAsInteger(b->ClasseBulletin->Id);
    else
        definition.Clear();
}

// The periods are saved after the card's own row, so that their rows can refer to an identifier
// that exists.
void TBulletinsEleves::AfterSaveItem(int index)
{
    GetItem(index)->GetPeriodes()->SaveAll();
}

bool TBulletinsEleves::Save()
{
    WithDistributorErrors([this] {
        TSaveTransaction tx;
        // The collections are registered with the transaction before anything is written, from the
        // cards down to the subject lines.
        tx.Track(*this);
        for (int i = 0; i < Count(); ++i) {
            TBulletinElevePeriodes *periodes = GetItem(i)->GetPeriodes();
            tx.Track(*periodes);
            // HasMatieres is asked first so that GetMatieres is not called just to track lines
            // that were never loaded.
            for (int p = 0; p < periodes->Count(); ++p)
                if (periodes->GetItem(p)->HasMatieres())
                    tx.Track(*periodes->GetItem(p)->GetMatieres());
        }
        TDistributor::Save();
        tx.Commit();
    });
    return true;
}

// Out of range gives null rather than an error, so asking an empty collection for its first card
// is allowed.
TBulletinEleve *TBulletinsEleves::GetItem(int index) const
{
    return index >= 0 && index < Count() ? static_cast<TBulletinEleve *>(Items[index]) : nullptr;
}

// The collection takes the card over and imposes its own definition, class subjects and year,
// replacing the year the card took from its pupil.
TBulletinEleve *TBulletinsEleves::Add(TBulletinEleve *bulletin)
{
    TDistributor::Add(bulletin);
    bulletin->ClasseBulletin = ClasseBulletin;
    bulletin->MatieresClasse = MatieresClasse;
    bulletin->AnneeScolaire = AnneeScolaire;
    return bulletin;
}

TBulletinsElevesSingle::TBulletinsElevesSingle(TEleve *eleve, TMatieresClasse *matieresClasse,
                                               TClasseBulletin *classeBulletin, int anneeScolaire)
    : TBulletinsEleves(anneeScolaire, eleve ? eleve->Ecole : nullptr, matieresClasse, classeBulletin,
                       TSansLecture{}),
      Eleve(eleve)
{
    // Called only now because SetSQL reads Eleve, which is initialised after the base class.
    Load();
}

void TBulletinsElevesSingle::SetSQL()
{
    // The order by identifier decides which card counts: callers take item 0, so the oldest card
    // of the definition wins if there are several.
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_ELEVE WHERE ELEVEID = :iEleve AND ANNEESCOLAIRE = :iAnnee AND "
                       "BULLETINCLASSEID = :iDefinition ORDER BY BULLETINID");
    KeyField = QStringLiteral("BULLETINID");
    CounterName = QStringLiteral("BULLETIN_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(Eleve ? Eleve->ELEVE_ID : -1);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    Query->ParamByName(QStringLiteral("iDefinition")).SetAsInteger(ClasseBulletin ? ClasseBulletin->Id : -1);
}

// The row's identifier is ignored: the query selects this pupil only, so no search through the
// school is needed.
TEleve *TBulletinsElevesSingle::EleveDeLigne(int) const
{
    return Eleve;
}

TBulletinsElevesSingle::TBulletinsElevesSingle(TEleve *eleve, TMatieresClasse *matieresClasse,
                                               TClasseBulletin *classeBulletin, int anneeScolaire,
                                               std::unique_ptr<TBulletinEleve> lue)
    : TBulletinsEleves(anneeScolaire, eleve ? eleve->Ecole : nullptr, matieresClasse, classeBulletin,
                       TSansLecture{}),
      Eleve(eleve)
{
    // The card was read elsewhere, so the query is prepared but not opened; a later Save still
    // needs its text, key field and counter.
    SetSQL();
    // Ownership passes from the pointer to the collection.
    Items.append(lue.release());
}

// Reads the current cards of many pupils with grouped queries and puts each in its pupil's cache
// slot, where GetBulletin finds it. Returns only the pupils whose slot was filled by this call,
// which tells the caller what it may release. seulePeriode is passed on to the reading of the
// periods.
QList<TEleve *> PrechargeBulletins(const QList<TEleve *> &eleves, int seulePeriode)
{
    // Each pupil's definition and class subjects; the cards of a year are read
    // together whatever their definitions (a read per class made a print of
    // the school cost a round trip per class and table).
    struct TAttendu
    {
        TEleve *eleve;
        TClasseBulletin *definition;
        TMatieresClasse *matieres;
    };
    QMap<int, QList<TAttendu>> parAnnee;
    QSet<const TEleve *> vus;
    for (TEleve *e : eleves) {
        // A slot already filled is left alone, so a card being used or edited is not replaced; a
        // pupil listed twice is handled once.
        if (!e || vus.contains(e) || !e->Cache.Slot(TCacheEleve::Bulletins, kSlotCourant).IsEmpty())
            continue;
        vus.insert(e);
        TGrille *grille = e->GetGrille();
        TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
        // No definition, or one never saved, means there is no card to look for.
        if (!definition || definition->Id == -1)
            continue;
        // Grouped by year because the query takes a single year, while the list may mix pupils of
        // several.
        parAnnee[e->AnneeScolaire].append({e, definition, grille->GetMatieresClasse()});
    }
    constexpr int kParLecture = 256;
    // A print reads its pupils' cards 256 at a time.
    static const TListeEntiersSql places(QStringLiteral("e"), kParLecture);
    const QString texte = QStringLiteral("SELECT BULLETINID, ELEVEID, BULLETINCLASSEID FROM BULLETIN_ELEVE "
                                         "WHERE ANNEESCOLAIRE = :iAnnee AND ELEVEID IN (") +
                          places.Places() + QStringLiteral(") ORDER BY BULLETINID");
    QList<TEleve *> servis;
    for (auto groupe = parAnnee.cbegin(); groupe != parAnnee.cend(); ++groupe) {
        const int annee = groupe.key();
        // 600 pupils of one year are read in three lots: 256, 256 and 88.
        for (qsizetype debut = 0; debut < groupe->size(); debut += kParLecture) {
            const QList<TAttendu> lot = groupe->mid(debut, kParLecture);
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(texte);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            // The statement always has the same number of places, so its text does not change for
            // a shorter last lot.
            places.Lie(q, lot.size(), [&lot](int i) { return lot[i].eleve->ELEVE_ID; });
            q.Open();
            // A pupil's first card of his definition by identifier, as his
            // own read keeps it.
            QHash<int, const TAttendu *> parId;
            // The map points into the lot, which is constant and outlives it, so the addresses
            // stay valid.
            for (const TAttendu &a : lot)
                parId.insert(a.eleve->ELEVE_ID, &a);
            // The three lists advance together: the first owns the cards, the second lends them to
            // the reading of periods, the third says whose they are.
            std::vector<std::unique_ptr<TBulletinEleve>> cartes;
            QList<TBulletinEleve *> lues;
            QList<const TAttendu *> proprietaires;
            for (; !q.Eof(); q.Next()) {
                const auto it = parId.constFind(q.Fields(1).AsInteger());
                // A row of another definition is skipped without using up the pupil. If his
                // definition is 5 and the rows are 10 (definition 3), 12 and 15 (definition 5),
                // card 12 is kept.
                if (it == parId.cend() || (*it)->definition->Id != q.Fields(2).AsInteger())
                    continue;
                const TAttendu *a = *it;
                // Once a card is found the pupil leaves the map, so his later rows no longer
                // match.
                parId.erase(it);
                auto b = std::make_unique<TBulletinEleve>(a->eleve);
                b->Id = q.Fields(0).AsInteger();
                b->AnneeScolaire = annee;
                b->ClasseBulletin = a->definition;
                b->MatieresClasse = a->matieres;
                lues << b.get();
                proprietaires << a;
                cartes.push_back(std::move(b));
            }
            q.Close();
            // The periods of the whole lot are read before a card enters the cache; if this
            // throws, the cards are destroyed with their list and none of the lot's slots holds a
            // half-read one.
            TBulletinElevePeriodes::LitCartes(lues, seulePeriode);
            for (size_t i = 0; i < cartes.size(); ++i) {
                const TAttendu *a = proprietaires[qsizetype(i)];
                // A pupil without a card gets no slot, so GetBulletin will still query for him and
                // raise its usual error.
                a->eleve->Cache.Slot(TCacheEleve::Bulletins, kSlotCourant)
                    .Put(std::make_unique<TBulletinsElevesSingle>(a->eleve, a->matieres, a->definition, annee,
                                                                  std::move(cartes[i])));
                servis << a->eleve;
            }
        }
    }
    return servis;
}

namespace {
// The walks open now, the innermost on top.
thread_local TCartesEnAvance *t_carteEnAvance = nullptr;
} // namespace

// Puts this walk on top of the thread's stack of open walks. Nothing is read until Avant is
// called.
TCartesEnAvance::TCartesEnAvance(QList<TEleve *> eleves, int seulePeriode)
    : m_eleves(std::move(eleves)), m_seulePeriode(seulePeriode), m_englobant(t_carteEnAvance)
{
    t_carteEnAvance = this;
}

TCartesEnAvance::~TCartesEnAvance()
{
    // Gives the top back to the enclosing walk, so walks must end in the reverse order of their
    // opening, as local objects do.
    t_carteEnAvance = m_englobant;
    // The pupil being served when the walk stopped is not done with either.
    const QSet<TEleve *> servis(m_eleves.cbegin(),
                                m_eleves.cbegin() + std::clamp<qsizetype>(m_courant, 0, m_eleves.size()));
    for (TEleve *e : std::as_const(m_lot))
        if (!servis.contains(e))
            e->ReleaseBulletins();
    // The earlier years' objects read for unserved pupils are released in the same way, along with
    // their absences.
    for (auto it = m_anterieures.cbegin(); it != m_anterieures.cend(); ++it)
        if (!servis.contains(const_cast<TEleve *>(it.key())))
            for (TEleve *avant : it.value()) {
                avant->ReleaseBulletins();
                avant->ReleaseAbsences();
            }
}

// To be called before serving the pupil at this index. Index 0 reads pupils 0 to 255, the calls up
// to 255 only move the position, and index 256 reads the next lot.
void TCartesEnAvance::Avant(qsizetype index)
{
    // The same lot size as a statement of PrechargeBulletins.
    constexpr qsizetype kLot = 256;
    // The position never moves back, so a pupil once passed stays counted as served.
    m_courant = std::max(m_courant, index);
    if (index < m_finLot || index >= m_eleves.size())
        return;
    // The earlier cards of the lot before were let go by their fillers.
    m_anterieures.clear();
    m_anterieuresLues = false;
    m_debutLot = index;
    m_finLot = index + kLot;
    m_lot = PrechargeBulletins(m_eleves.mid(index, kLot), m_seulePeriode);
}

// Finds the walk that is serving this pupil right now, from the innermost outwards. The comparison
// is on the object, so the same pupil seen through another year does not match.
TCartesEnAvance *TCartesEnAvance::Servant(const TEleve *eleve)
{
    for (TCartesEnAvance *w = t_carteEnAvance; w; w = w->m_englobant)
        if (eleve && w->m_courant >= 0 && w->m_courant < w->m_eleves.size() &&
            w->m_eleves[w->m_courant] == eleve)
            return w;
    return nullptr;
}

// Reads ahead, once per lot, the earlier years' cards of the pupils still to be served. The
// function given says which years a pupil needs: 1 for the previous year, 2 for the one before, 3
// for both, 0 for none. The result lists the pupils who asked, even those for whom no earlier card
// was found.
QList<TEleve *> TCartesEnAvance::LitAnterieures(const std::function<int(TEleve *)> &annees)
{
    // A second call within the lot gets an empty list; Avant clears the mark when it reads the
    // next lot.
    if (m_anterieuresLues || m_courant < m_debutLot)
        return {};
    m_anterieuresLues = true;
    const QSet<TEleve *> lus(m_lot.cbegin(), m_lot.cend());
    QList<TEleve *> demandeurs, unAn, deuxAns;
    QSet<TEleve *> vus;
    const qsizetype fin = std::min(m_finLot, m_eleves.size());
    for (qsizetype i = m_courant; i < fin; ++i) {
        TEleve *e = m_eleves[i];
        // Only pupils whose current card was read by this walk are considered, each of them once.
        if (!e || !e->Ecole || !lus.contains(e) || vus.contains(e))
            continue;
        vus.insert(e);
        const int demande = annees(e);
        if (!demande)
            continue;
        demandeurs << e;
        TEcole *precedente = demande & 1 ? e->Ecole->GetEcolePrecedente() : nullptr;
        TEcole *avantPrecedente = demande & 2 ? e->Ecole->GetEcoleAvantPrecedente() : nullptr;
        if (TEleve *autre = precedente ? precedente->GetEleveById(e->ELEVE_ID) : nullptr)
            unAn << autre;
        if (TEleve *autre = avantPrecedente ? avantPrecedente->GetEleveById(e->ELEVE_ID) : nullptr)
            deuxAns << autre;
    }
    // Only what this walk read is its to release: a card already held stays.
    const QList<TEleve *> lusUnAn = PrechargeBulletins(unAn);
    const QList<TEleve *> lusDeuxAns = PrechargeBulletins(deuxAns);
    // Another year's pupil is a separate object with the same ELEVE_ID, which leads back to the
    // pupil being walked, under whom the card is filed.
    QHash<int, TEleve *> parId;
    for (TEleve *e : std::as_const(demandeurs))
        parId.insert(e->ELEVE_ID, e);
    for (const QList<TEleve *> *lues : {&lusUnAn, &lusDeuxAns})
        for (TEleve *autre : *lues)
            m_anterieures[parId.value(autre->ELEVE_ID)] << autre;
    return demandeurs;
}

// --- the pupil ---------------------------------------------------------------

QString AideAttributionModeles()
{
    return QStringLiteral("Les modèles de bulletin s'assignent aux grilles dans « Attribution des Bulletins » "
                          "(onglet Bulletins).");
}

// Returns the cached card or reads it, and throws instead of returning null when nothing is found:
// one exception for a grid without a definition, another for a pupil without a card.
TBulletinEleve *TEleve::GetBulletin()
{
    TOwnedSlot &slot = Cache.Slot(TCacheEleve::Bulletins, kSlotCourant);
    if (TBulletinsElevesSingle *cartes = slot.Get<TBulletinsElevesSingle>())
        return cartes->GetItem(0);
    TGrille *grille = GetGrille();
    TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
    if (!definition)
        throw ENoModeleBulletinAssigned(
            QStringLiteral("Aucun modèle de bulletin n'est assigné à la grille : ") + CLASSE_CODE +
            QStringLiteral(" - ") + GRILLE_CODE + QStringLiteral("\n") + AideAttributionModeles());
    auto cartes = std::make_unique<TBulletinsElevesSingle>(this, grille->GetMatieresClasse(), definition,
                                                           AnneeScolaire);
    // Thrown before the slot is filled, so the absence is not remembered and a card created
    // afterwards is found by the next call.
    if (cartes->Count() == 0)
        throw ENoBulletinEleve(QStringLiteral("Aucun bulletin n'est assigné à cet élève"));
    return slot.Put(std::move(cartes))->GetItem(0);
}

namespace {
// Goes up with each card created. Code that kept an earlier value can compare it to learn that its
// view of the cards may be out of date.
int g_generationCartesCreees = 0;
} // namespace

int GenerationCartesCreees()
{
    return g_generationCartesCreees;
}

TBulletinEleve *TEleve::CreeBulletin()
{
    // A card already in the slot means there is nothing to create; null tells the caller so.
    if (!Cache.Slot(TCacheEleve::Bulletins, kSlotCourant).IsEmpty())
        return nullptr;
    TGrille *grille = GetGrille();
    TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
    if (!definition)
        throw ENoModeleBulletinAssigned(
            QStringLiteral("Aucun modèle de bulletin n'est assigné à la grille de l'élève\n") +
            AideAttributionModeles());
    try {
        if (definition->Id != -1) {
            TBulletinsElevesSingle cartes(this, grille->GetMatieresClasse(), definition, AnneeScolaire);
            auto *carte = new TBulletinEleve(this);
            // Add must precede CreePeriodes, because it gives the card the definition and the
            // class subjects from which the periods are built.
            cartes.Add(carte);
            carte->CreePeriodes();
            ++g_generationCartesCreees;
            cartes.Save();
        }
        // Emptying the slots makes the next two calls read the card just saved, not anything
        // cached before.
        ReleaseBulletins();
        RecupereAncienBulletin();
        return GetBulletin();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        // Other errors are wrapped in a single type; the program's own exceptions bring their
        // message, the standard ones their local 8-bit text.
        const auto *erreur = dynamic_cast<const Exception *>(&e);
        throw EGenerateBulletinError(QStringLiteral("Erreur lors de la création d'un nouveau bulletin : ") +
                                     (erreur ? erreur->Message() : QString::fromLocal8Bit(e.what())));
    }
}

// Finds the pupil's card of the same year under another definition, which remains after a change
// of class or grid. It has its own slot, so both cards can be held at once. Null is not cached:
// without such a card, each call queries again.
TBulletinEleve *TEleve::GetAncienBulletin()
{
    TOwnedSlot &slot = Cache.Slot(TCacheEleve::Bulletins, kSlotAncien);
    if (TBulletinsElevesSingle *cartes = slot.Get<TBulletinsElevesSingle>())
        return cartes->GetItem(0);
    if (!Ecole)
        return nullptr;
    TGrille *grille = GetGrille();
    const TClasseBulletin *courante = grille ? grille->GetClasseBulletin() : nullptr;
    TQueryInternal q;
    q.SetRequestLive(false);
    // The unary plus keeps SQLite's planner off the year's index, which holds
    // every card of the year, and on the pupil's, which holds one or two.
    q.SQL().Add(QStringLiteral(
        "SELECT BULLETINCLASSEID FROM BULLETIN_ELEVE WHERE ELEVEID = :iEleve AND "
        "+ANNEESCOLAIRE = :iAnnee AND BULLETINCLASSEID <> :iDefinition ORDER BY BULLETINID DESC"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ELEVE_ID);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iDefinition")).SetAsInteger(courante ? courante->Id : -1);
    q.Open();
    TClassesBulletins *definitions = Ecole->GetClassesBulletins();
    // From the newest card to the oldest, stopping at the first whose definition and grid are
    // still found and whose card can be read.
    for (; !q.Eof(); q.Next()) {
        TClasseBulletin *ancienne = nullptr;
        for (int i = 0; i < definitions->Count() && !ancienne; ++i)
            if (definitions->GetItem(i)->Id == q.Fields(0).AsInteger())
                ancienne = definitions->GetItem(i);
        TGrille *autre = ancienne && Ecole->Grilles
                             ? Ecole->Grilles->GetOrCreateGrille(ancienne->CODEETUDE, ancienne->CODEGRILLE)
                             : nullptr;
        if (!autre)
            continue;
        // The old card is read with the class subjects of its own grid; those of the current grid
        // would not match its lines.
        auto cartes = std::make_unique<TBulletinsElevesSingle>(this, autre->GetMatieresClasse(), ancienne,
                                                               AnneeScolaire);
        if (cartes->Count() > 0)
            return slot.Put(std::move(cartes))->GetItem(0);
    }
    return nullptr;
}

// Copies the grades and remarks of the earlier card into the current one and saves them. Periods
// are matched by number and lines by subject, since the two cards have different class subjects.
void TEleve::RecupereAncienBulletin()
{
    TBulletinEleve *ancien = GetAncienBulletin();
    if (!ancien)
        return;
    // The grades already given, carried to the new card: also when a
    // teacher's window makes that card, in closed periods.
    const TCopieProgramme copie;
    TBulletinEleve *courant = GetBulletin();
    TBulletinElevePeriodes *periodes = courant->GetPeriodes();
    for (int p = 0; p < periodes->Count(); ++p) {
        TBulletinElevePeriode *periode = periodes->GetItem(p);
        TBulletinElevePeriode *source = ancien->GetPeriodes()->FindPeriode(periode->PERIODE_NUM);
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        // One grade or remark is enough to leave the whole period alone, so what has been entered
        // on the new card is never overwritten.
        bool remplie = false;
        for (int i = 0; i < lignes->Count() && !remplie; ++i)
            remplie = !lignes->GetItem(i)->COTE.isEmpty() || !lignes->GetItem(i)->GetRemarques().isEmpty();
        if (!source || remplie)
            continue;
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            const TMatiereClasse *mc = ligne->MatiereClasse;
            const TBulletinEleveMatiere *avant =
                mc && mc->Matiere ? source->GetMatieres()->GetByMatiere(mc->Matiere->Id) : nullptr;
            if (!avant)
                continue;
            // The copy takes the values as they are, empty ones included. COTE_2 is not among
            // them: CreePeriodes fills it from the previous year.
            ligne->COTE = avant->COTE;
            ligne->COTE_COMPORTEMENT = avant->COTE_COMPORTEMENT;
            ligne->COTE_AT = avant->COTE_AT;
            ligne->COTE_3 = avant->COTE_3;
            ligne->SetRemarques(avant->GetRemarques());
            lignes->Add(ligne);
        }
    }
    periodes->SaveAll();
}

// Null also when the school is not of the ordinary secondary kind, so callers need not test that
// themselves.
TBulletinEleve *TEleve::GetBulletinAnneePrecedente()
{
    if (!Ecole || !CarteSecondaireOrdinaire(this))
        return nullptr;
    return CarteAutreAnnee(Ecole->GetEcolePrecedente(), ELEVE_ID);
}

TBulletinEleve *TEleve::GetBulletinDeuxAnsAvant()
{
    static const QStringList troisAns{QStringLiteral("1 D3 3C TQ"), QStringLiteral("1 D3 3C P"),
                                      QStringLiteral("1 DQ DFP 6"), QStringLiteral("R DQ DFP 6")};
    if (!Ecole || !CarteSecondaireOrdinaire(this) || !troisAns.contains(CLASSE_CODE))
        return nullptr;
    TEcole *annee = Ecole->GetEcoleAvantPrecedente();
    TEleve *autre = annee ? annee->GetEleveById(ELEVE_ID) : nullptr;
    // The class code is not enough: two years earlier the pupil must also have been at level 5,
    // which is checked before his card is read.
    if (!autre || autre->GetEtude().NIVEAU != 5)
        return nullptr;
    return CarteAutreAnnee(annee, ELEVE_ID);
}

// Lets go of the pupil's cards in both earlier years, not just the previous one.
void TEleve::ReleaseBulletinAnneePrecedente()
{
    if (!Ecole)
        return;
    // The members are read directly, without the getters, so that a release does not open a year
    // that nobody has asked for.
    for (TEcole *annee : {Ecole->EcolePrecedente.get(), Ecole->EcoleAvantPrecedente.get()})
        if (TEleve *autre = annee ? annee->GetEleveById(ELEVE_ID) : nullptr)
            autre->ReleaseBulletins();
}
