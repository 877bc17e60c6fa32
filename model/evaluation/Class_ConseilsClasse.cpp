#include "model/evaluation/Class_ConseilsClasse.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <utility>

namespace {
QString ConseilCol(const char *name)
{
    return QString::fromLatin1(name);
}

// What a remediation stores once added: a type that records nothing else
// keeps neither teacher, subject nor text.
void ConseilNormaliseRemediation(TRemediation *remediation)
{
    if (!remediation->Type)
        return;
    remediation->TYPE_REMEDIATION_ID = remediation->Type->Id;
    if (remediation->Type->TYPE_CHAMPS == 0) {
        remediation->PROFESSEUR_ID = 0;
        remediation->MATIERE_ID = 0;
        remediation->TEXTE.clear();
    }
}

int ConseilTypeStocke(const TRemediation *remediation)
{
    return remediation->Type ? remediation->Type->Id : remediation->TYPE_REMEDIATION_ID;
}

bool ConseilMemeRemediation(const TRemediation *a, const TRemediation *b)
{
    return ConseilTypeStocke(a) == ConseilTypeStocke(b) && a->PROFESSEUR_ID == b->PROFESSEUR_ID &&
           a->MATIERE_ID == b->MATIERE_ID && a->TEXTE == b->TEXTE;
}
} // namespace

// --- remediation types -------------------------------------------------------

TRemediationsTypes::TRemediationsTypes()
{
    Load();
}

void TRemediationsTypes::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM TYPE_REMEDIATION WHERE OBSOLETE IS NULL ORDER BY TYPE_REMEDIATION_ID");
    KeyField = QStringLiteral("TYPE_REMEDIATION_ID");
    CounterName = QStringLiteral("TYPE_REMEDIATION");
}

void TRemediationsTypes::LoadItems()
{
    while (!Query->Eof()) {
        auto *t = new TRemediationType;
        Items.append(t);
        t->Id = Query->FieldByName(KeyField).AsInteger();
        t->LIBELLE = Query->FieldByName(ConseilCol("LIBELLE")).AsString();
        t->TYPE_CHAMPS = Query->FieldByName(ConseilCol("TYPE_CHAMPS")).AsInteger();
        t->DEGRE = Query->FieldByName(ConseilCol("DEGRE")).AsInteger();
        Query->Next();
    }
}

void TRemediationsTypes::WriteItem(int index)
{
    const TRemediationType *t = GetItem(index);
    SetFieldText(Query->FieldByName(ConseilCol("LIBELLE")), t->LIBELLE);
    Query->FieldByName(ConseilCol("TYPE_CHAMPS")).SetAsInteger(t->TYPE_CHAMPS);
    Query->FieldByName(ConseilCol("DEGRE")).SetAsInteger(t->DEGRE);
    SetFieldFlagText(Query->FieldByName(ConseilCol("OBSOLETE")), t->OBSOLETE);
}

TRemediationType *TRemediationsTypes::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TRemediationType *TRemediationsTypes::FindByLibelle(const QString &libelle) const
{
    const QString cherche = libelle.trimmed().toUpper();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->LIBELLE.toUpper() == cherche)
            return GetItem(i);
    return nullptr;
}

TRemediationType *TRemediationsTypes::Add(TRemediationType *type)
{
    const TRemediationType *meme = FindByLibelle(type->LIBELLE);
    if (meme && meme != type)
        throw ERemediationTypeExist(
            QStringLiteral("Une remédiation avec un nom identique existe déjà dans le système"));
    return static_cast<TRemediationType *>(TDistributor::Add(type));
}

TRemediationsTypes *TEcole::GetRemediationsTypes()
{
    return Cache(TCacheEcole::RemediationsTypes).GetOrCreate<TRemediationsTypes>([] {
        return std::make_unique<TRemediationsTypes>();
    });
}

// --- follow-ups --------------------------------------------------------------

TSuivisScolaires::TSuivisScolaires(int conseilId) : ConseilId(conseilId)
{
    Load();
}

void TSuivisScolaires::SetSQL()
{
    // The council identifier is the program's own integer.
    SelectSQL =
        QStringLiteral("SELECT * FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = %1 ORDER BY SUIVI_SCOLAIRE_ID")
            .arg(ConseilId);
    KeyField = QStringLiteral("SUIVI_SCOLAIRE_ID");
    CounterName = QStringLiteral("SUIVI_SCOLAIRE");
}

void TSuivisScolaires::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSuiviScolaire;
        Items.append(s);
        s->Id = Query->FieldByName(KeyField).AsInteger();
        s->MATIERE_ID = Query->FieldByName(ConseilCol("MATIERE_ID")).AsInteger();
        s->OBSERVATION = Query->FieldByName(ConseilCol("OBSERVATION")).AsString();
        Query->Next();
    }
}

void TSuivisScolaires::WriteItem(int index)
{
    if (ConseilId <= 0)
        throw EDistributor(
            QStringLiteral("Le conseil de classe doit être enregistré avant ses observations."));
    const TSuiviScolaire *s = GetItem(index);
    Query->FieldByName(ConseilCol("CONSEIL_CLASSE_ID")).SetAsInteger(ConseilId);
    Query->FieldByName(ConseilCol("MATIERE_ID")).SetAsInteger(s->MATIERE_ID);
    SetFieldText(Query->FieldByName(ConseilCol("OBSERVATION")), s->OBSERVATION);
}

TSuiviScolaire *TSuivisScolaires::FindByMatiere(int matiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MATIERE_ID == matiereId)
            return GetItem(i);
    return nullptr;
}

// --- remediations ------------------------------------------------------------

TRemediations::TRemediations(int conseilId, int eleveId, TRemediationsTypes *types)
    : ConseilId(conseilId), EleveId(eleveId), m_types(types)
{
    Load();
}

void TRemediations::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = %1 ORDER BY REMEDIATION_ID")
            .arg(ConseilId);
    KeyField = QStringLiteral("REMEDIATION_ID");
    CounterName = QStringLiteral("REMEDIATION");
}

void TRemediations::LoadItems()
{
    while (!Query->Eof()) {
        auto *r = new TRemediation;
        Items.append(r);
        r->Id = Query->FieldByName(KeyField).AsInteger();
        r->TYPE_REMEDIATION_ID = Query->FieldByName(ConseilCol("TYPE_REMEDIATION_ID")).AsInteger();
        r->Type = m_types ? m_types->FindById(r->TYPE_REMEDIATION_ID) : nullptr;
        r->PROFESSEUR_ID = Query->FieldByName(ConseilCol("PROFESSEUR_ID")).AsInteger();
        r->MATIERE_ID = Query->FieldByName(ConseilCol("MATIERE_ID")).AsInteger();
        r->TEXTE = Query->FieldByName(ConseilCol("TEXTE")).AsString();
        r->EleveId = EleveId;
        Query->Next();
    }
}

void TRemediations::WriteItem(int index)
{
    if (ConseilId <= 0)
        throw EDistributor(
            QStringLiteral("Le conseil de classe doit être enregistré avant ses remédiations."));
    TRemediation *r = GetItem(index);
    // A type made obsolete since the load is no longer listed: the row keeps
    // the identifier it was read with.
    const int typeId = r->Type ? r->Type->Id : r->TYPE_REMEDIATION_ID;
    if (typeId <= 0)
        throw EDistributor(QStringLiteral("Le type de la remédiation est manquant."));
    r->TYPE_REMEDIATION_ID = typeId;
    r->EleveId = EleveId;
    Query->FieldByName(ConseilCol("CONSEIL_CLASSE_ID")).SetAsInteger(ConseilId);
    Query->FieldByName(ConseilCol("TYPE_REMEDIATION_ID")).SetAsInteger(typeId);
    Query->FieldByName(ConseilCol("PROFESSEUR_ID")).SetAsInteger(r->PROFESSEUR_ID);
    Query->FieldByName(ConseilCol("MATIERE_ID")).SetAsInteger(r->MATIERE_ID);
    SetFieldText(Query->FieldByName(ConseilCol("TEXTE")), r->TEXTE);
    Query->FieldByName(ConseilCol("OBSOLETE")).Clear();
}

TRemediation *TRemediations::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TRemediation *TRemediations::FindByType(const TRemediationType *type) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Type == type)
            return GetItem(i);
    return nullptr;
}

TRemediation *TRemediations::Add(TRemediation *remediation)
{
    if (!remediation->Type && remediation->TYPE_REMEDIATION_ID <= 0)
        throw EDistributor(QStringLiteral("Le type de la remédiation est manquant."));
    ConseilNormaliseRemediation(remediation);
    remediation->EleveId = EleveId;
    return static_cast<TRemediation *>(TDistributor::Add(remediation));
}

// --- councils ----------------------------------------------------------------

TConseilClasse::TConseilClasse(TConseilsClasse *owner) : Owner(owner) {}

TConseilClasse::~TConseilClasse() = default;

TSuivisScolaires *TConseilClasse::GetSuivis()
{
    if (!m_suivis)
        m_suivis = std::make_unique<TSuivisScolaires>(Id);
    m_suivis->ConseilId = Id;
    return m_suivis.get();
}

TRemediations *TConseilClasse::GetRemediations()
{
    if (!m_remediations)
        m_remediations =
            std::make_unique<TRemediations>(Id, Owner ? Owner->EleveId : 0, Owner ? Owner->Types : nullptr);
    m_remediations->ConseilId = Id;
    return m_remediations.get();
}

QStringList TConseilClasse::GetMatieresSuivies()
{
    QStringList matieres;
    TSuivisScolaires *suivis = GetSuivis();
    for (int i = 0; i < suivis->Count(); ++i)
        matieres << QString::number(suivis->GetItem(i)->MATIERE_ID);
    return matieres;
}

TConseilsClasse::TConseilsClasse(int eleveId, int anneeScolaire, TRemediationsTypes *types)
    : EleveId(eleveId), AnneeScolaire(anneeScolaire), Types(types)
{
    Load();
}

void TConseilsClasse::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM CONSEIL_CLASSE WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2 "
                               "ORDER BY DATE_CONSEIL, CONSEIL_CLASSE_ID")
                    .arg(EleveId)
                    .arg(AnneeScolaire);
    KeyField = QStringLiteral("CONSEIL_CLASSE_ID");
    CounterName = QStringLiteral("CONSEIL_CLASSE");
}

void TConseilsClasse::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TConseilClasse(this);
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->DATE_CONSEIL = Query->FieldByName(ConseilCol("DATE_CONSEIL")).AsDateTime();
        c->SYNTHESE = Query->FieldByName(ConseilCol("SYNTHESE")).AsString();
        c->COMMUNICATION_PARENT = Query->FieldByName(ConseilCol("COMMUNICATION_PARENT")).AsString();
        c->SUIVI_EDUCATEUR = Query->FieldByName(ConseilCol("SUIVI_EDUCATEUR")).AsString();
        c->PERIODE_BULLETIN = Query->FieldByName(ConseilCol("PERIODE_BULLETIN")).AsInteger();
        Query->Next();
    }
}

void TConseilsClasse::WriteItem(int index)
{
    const TConseilClasse *c = GetItem(index);
    Query->FieldByName(ConseilCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(ConseilCol("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    // Kept with its time: two councils of one day are two rows.
    TField &date = Query->FieldByName(ConseilCol("DATE_CONSEIL"));
    if (c->DATE_CONSEIL.IsZero())
        date.Clear();
    else
        date.SetAsDateTime(c->DATE_CONSEIL);
    SetFieldText(Query->FieldByName(ConseilCol("SYNTHESE")), c->SYNTHESE);
    SetFieldText(Query->FieldByName(ConseilCol("COMMUNICATION_PARENT")), c->COMMUNICATION_PARENT);
    SetFieldText(Query->FieldByName(ConseilCol("SUIVI_EDUCATEUR")), c->SUIVI_EDUCATEUR);
    Query->FieldByName(ConseilCol("PERIODE_BULLETIN")).SetAsInteger(c->PERIODE_BULLETIN);
}

TConseilClasse *TConseilsClasse::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TConseilClasse *TConseilsClasse::FindByDate(TDateTime date) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->DATE_CONSEIL == date)
            return GetItem(i);
    return nullptr;
}

TConseilClasse *TConseilsClasse::Add(TConseilClasse *conseil)
{
    for (int i = 0; i < Count(); ++i) {
        TConseilClasse *liste = GetItem(i);
        if (liste != conseil && liste->DATE_CONSEIL == conseil->DATE_CONSEIL)
            return static_cast<TConseilClasse *>(TDistributor::Add(liste));
    }
    return static_cast<TConseilClasse *>(TDistributor::Add(conseil));
}

QList<int> TConseilsClasse::AnneesEleve(int eleveId)
{
    QList<int> annees;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ANNEE_SCOLAIRE FROM CONSEIL_CLASSE WHERE ELEVE_ID = :iEleve "
                               "ORDER BY ANNEE_SCOLAIRE"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.Open();
    for (; !q.Eof(); q.Next())
        annees << q.Fields(0).AsInteger();
    return annees;
}

int TConseilsClasse::CopieDe(TConseilsClasse &source)
{
    if (&source == this || source.EleveId == EleveId)
        return 0;
    // The lists are not tracked: they are often a caller's locals, gone
    // before its transaction ends.
    TSaveTransaction tx;
    int crees = 0;
    QList<std::pair<TConseilClasse *, TConseilClasse *>> paires; // source, destination
    for (int i = 0; i < source.Count(); ++i) {
        TConseilClasse *s = source.GetItem(i);
        TConseilClasse *cible = FindByDate(s->DATE_CONSEIL);
        if (!cible) {
            cible = new TConseilClasse(this);
            cible->DATE_CONSEIL = s->DATE_CONSEIL;
            cible->SYNTHESE = s->SYNTHESE;
            cible->COMMUNICATION_PARENT = s->COMMUNICATION_PARENT;
            cible->SUIVI_EDUCATEUR = s->SUIVI_EDUCATEUR;
            cible->PERIODE_BULLETIN = s->PERIODE_BULLETIN;
            TDistributor::Add(cible);
            ++crees;
        } else {
            bool change = false;
            for (const auto &[depuis, vers] : {std::pair{&s->SYNTHESE, &cible->SYNTHESE},
                                              std::pair{&s->COMMUNICATION_PARENT, &cible->COMMUNICATION_PARENT},
                                              std::pair{&s->SUIVI_EDUCATEUR, &cible->SUIVI_EDUCATEUR}})
                if (!depuis->isEmpty() && *depuis != *vers) {
                    *vers = *depuis;
                    change = true;
                }
            if (change)
                TDistributor::Add(cible);
        }
        paires.append(std::make_pair(s, cible));
    }
    Save();

    QList<TConseilClasse *> cibles;
    for (const auto &[s, cible] : paires) {
        if (!cibles.contains(cible))
            cibles << cible;
        TSuivisScolaires *suivis = cible->GetSuivis();
        TSuivisScolaires *suivisSource = s->GetSuivis();
        for (int i = 0; i < suivisSource->Count(); ++i) {
            const TSuiviScolaire *o = suivisSource->GetItem(i);
            if (!suivis->FindByMatiere(o->MATIERE_ID)) {
                auto *n = new TSuiviScolaire;
                n->MATIERE_ID = o->MATIERE_ID;
                n->OBSERVATION = o->OBSERVATION;
                suivis->Add(n);
            } else if (!o->OBSERVATION.isEmpty()) {
                for (int j = 0; j < suivis->Count(); ++j) {
                    TSuiviScolaire *d = suivis->GetItem(j);
                    if (d->MATIERE_ID == o->MATIERE_ID && d->OBSERVATION != o->OBSERVATION) {
                        d->OBSERVATION = o->OBSERVATION;
                        suivis->Add(d);
                    }
                }
            }
        }
        TRemediations *remediations = cible->GetRemediations();
        TRemediations *remediationsSource = s->GetRemediations();
        for (int i = 0; i < remediationsSource->Count(); ++i) {
            const TRemediation *o = remediationsSource->GetItem(i);
            if (ConseilTypeStocke(o) <= 0)
                continue;
            auto n = std::make_unique<TRemediation>();
            n->TYPE_REMEDIATION_ID = ConseilTypeStocke(o);
            n->Type = Types ? Types->FindById(n->TYPE_REMEDIATION_ID) : nullptr;
            n->PROFESSEUR_ID = o->PROFESSEUR_ID;
            n->MATIERE_ID = o->MATIERE_ID;
            n->TEXTE = o->TEXTE;
            ConseilNormaliseRemediation(n.get());
            bool present = false;
            for (int j = 0; j < remediations->Count() && !present; ++j)
                present = ConseilMemeRemediation(remediations->GetItem(j), n.get());
            if (!present)
                remediations->Add(n.release());
        }
    }
    for (TConseilClasse *cible : cibles) {
        cible->GetSuivis()->Save();
        cible->GetRemediations()->Save();
    }
    tx.Commit();
    return crees;
}

TConseilsClasse *TEleve::GetConseilsClasse()
{
    return Cache.Slot(TCacheEleve::ConseilsClasse).GetOrCreate<TConseilsClasse>([this] {
        return std::make_unique<TConseilsClasse>(ELEVE_ID, AnneeScolaire,
                                                 Ecole ? Ecole->GetRemediationsTypes() : nullptr);
    });
}

void TEleve::ReleaseConseilsClasse()
{
    Cache.Release(TCacheEleve::ConseilsClasse);
}
