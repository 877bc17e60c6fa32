#include "internships/Class_Stages.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>

#include <algorithm>

namespace {
// Beside the internship grades in the pupil's internship group, freed with
// them by ReleaseStagesEpreuves.
constexpr int kSlotStages = 1;
// Pupils read by one statement of the preload.
constexpr int kStagesParLecture = 256;

QString StagesCol(const char *name)
{
    return QString::fromLatin1(name);
}

TDateTime DateStage(TField &field)
{
    return field.IsNull() ? TDateTime() : field.AsDateTime();
}
} // namespace

// ---------------------------------------------------------------- employers

namespace {
QString Cle(const QString &texte)
{
    return texte.trimmed().toUpper();
}
} // namespace

bool TSecteurActivite::HasCommissionParitaire(const QString &numero) const
{
    const QString cherche = numero.trimmed();
    if (cherche.isEmpty())
        return false;
    const QStringList numeros = COMMISSION_PARITAIRE.split(QLatin1Char(';'));
    return std::any_of(numeros.cbegin(), numeros.cend(), [&cherche](const QString &n) {
        return n.trimmed().compare(cherche, Qt::CaseInsensitive) == 0;
    });
}

TSecteursActivites::TSecteursActivites()
{
    Load();
}

void TSecteursActivites::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM SECTEUR_ACTIVITE");
    KeyField = QStringLiteral("SECTEUR_ID");
    CounterName = QStringLiteral("SECTEUR");
}

void TSecteursActivites::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSecteurActivite;
        Items.append(s);
        s->Id = Query->FieldByName(KeyField).AsInteger();
        s->LIBELLE = Query->FieldByName(StagesCol("LIBELLE")).AsString();
        s->COMMISSION_PARITAIRE = Query->FieldByName(StagesCol("COMMISSION_PARITAIRE")).AsString();
        Query->Next();
    }
}

void TSecteursActivites::WriteItem(int index)
{
    SetFieldText(Query->FieldByName(StagesCol("LIBELLE")), GetItem(index)->LIBELLE);
    SetFieldText(Query->FieldByName(StagesCol("COMMISSION_PARITAIRE")), GetItem(index)->COMMISSION_PARITAIRE);
}

TSecteurActivite *TSecteursActivites::FindById(int id) const
{
    return FindItemById<TSecteurActivite>(Items, id);
}

TSecteurActivite *TSecteursActivites::Add(std::unique_ptr<TSecteurActivite> secteur)
{
    if (!secteur || Cle(secteur->LIBELLE).isEmpty())
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Cle(GetItem(i)->LIBELLE) == Cle(secteur->LIBELLE))
            return nullptr;
    return static_cast<TSecteurActivite *>(TDistributor::Add(secteur.release()));
}

void TSecteursActivites::FindByCommissionParitaire(const QString &numero, QList<TSecteurActivite *> &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->HasCommissionParitaire(numero))
            liste << GetItem(i);
}

TEmployeur::TEmployeur() = default;
TEmployeur::~TEmployeur() = default;

const QList<std::pair<const char *, QString TEmployeur::*>> &TEmployeur::ColonnesTexte()
{
    static const QList<std::pair<const char *, QString TEmployeur::*>> colonnes = {
        {"NOM", &TEmployeur::NOM},
        {"RAISON_SOCIALE", &TEmployeur::RAISON_SOCIALE},
        {"RUE", &TEmployeur::RUE},
        {"NUMERO", &TEmployeur::NUMERO},
        {"BOITE", &TEmployeur::BOITE},
        {"CODE_POSTAL", &TEmployeur::CODE_POSTAL},
        {"LOCALITE", &TEmployeur::LOCALITE},
        {"PAYS", &TEmployeur::PAYS},
        {"TELEPHONE", &TEmployeur::TELEPHONE},
        {"FAX", &TEmployeur::FAX},
        {"GSM", &TEmployeur::GSM},
        {"NOTES", &TEmployeur::NOTES},
        {"COMMISION_PARIT", &TEmployeur::COMMISION_PARIT},
        {"TVA", &TEmployeur::TVA},
        {"COMPTE_BANCAIRE", &TEmployeur::COMPTE_BANCAIRE},
        {"CODE_NACE", &TEmployeur::CODE_NACE},
        {"ONSS", &TEmployeur::ONSS},
        {"NOM_ASSURANCE", &TEmployeur::NOM_ASSURANCE},
        {"NUM_POLICE", &TEmployeur::NUM_POLICE},
        {"MAIL", &TEmployeur::MAIL},
        {"NUM_UNIT_ENTREPRISE", &TEmployeur::NUM_UNIT_ENTREPRISE},
        {"HOR_LUN_DEB", &TEmployeur::HOR_LUN_DEB},
        {"HOR_LUN_FIN", &TEmployeur::HOR_LUN_FIN},
        {"HOR_MAR_DEB", &TEmployeur::HOR_MAR_DEB},
        {"HOR_MAR_FIN", &TEmployeur::HOR_MAR_FIN},
        {"HOR_MER_DEB", &TEmployeur::HOR_MER_DEB},
        {"HOR_MER_FIN", &TEmployeur::HOR_MER_FIN},
        {"HOR_JEU_DEB", &TEmployeur::HOR_JEU_DEB},
        {"HOR_JEU_FIN", &TEmployeur::HOR_JEU_FIN},
        {"HOR_VEN_DEB", &TEmployeur::HOR_VEN_DEB},
        {"HOR_VEN_FIN", &TEmployeur::HOR_VEN_FIN},
        {"HOR_SAM_DEB", &TEmployeur::HOR_SAM_DEB},
        {"HOR_SAM_FIN", &TEmployeur::HOR_SAM_FIN},
        {"HOR_DIM_DEB", &TEmployeur::HOR_DIM_DEB},
        {"HOR_DIM_FIN", &TEmployeur::HOR_DIM_FIN},
    };
    return colonnes;
}

TResponsablesEmployeurs *TEmployeur::GetResponsables()
{
    if (!m_responsables)
        m_responsables = std::make_unique<TResponsablesEmployeurs>(this);
    return m_responsables.get();
}

TSecteursActivitesEntreprise *TEmployeur::GetSecteurs()
{
    if (!m_secteurs)
        m_secteurs = std::make_unique<TSecteursActivitesEntreprise>(this);
    return m_secteurs.get();
}

TResponsableEmployeur *TEmployeur::FindResponsableByNom(const QString &nom)
{
    TResponsablesEmployeurs *resp = GetResponsables();
    const QString cherche = nom.trimmed();
    for (int i = 0; i < resp->Count(); ++i)
        if (resp->GetItem(i)->NOM == cherche)
            return resp->GetItem(i);
    return nullptr;
}

bool TEmployeur::HasSecteur(const TSecteurActivite *secteur)
{
    TSecteursActivitesEntreprise *liens = GetSecteurs();
    for (int i = 0; i < liens->Count(); ++i)
        if (liens->GetItem(i)->Secteur == secteur)
            return true;
    return false;
}

const TSecteurActivite *TEmployeur::FindSecteurById(int id)
{
    TSecteursActivitesEntreprise *liens = GetSecteurs();
    for (int i = 0; i < liens->Count(); ++i)
        if (liens->GetItem(i)->Id == id)
            return liens->GetItem(i)->Secteur;
    return nullptr;
}

QString TEmployeur::GetAdresseRue() const
{
    return RUE + QLatin1Char(' ') + NUMERO + QLatin1Char(' ') + BOITE;
}

TEmployeurs::TEmployeurs() : m_secteurs(std::make_unique<TSecteursActivites>())
{
    Load();
}

TEmployeurs::~TEmployeurs() = default;

void TEmployeurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EMPLOYEURS ORDER BY NOM");
    KeyField = QStringLiteral("EMPLOYEUR_ID");
    CounterName = QStringLiteral("EMPLOYEURS");
}

void TEmployeurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEmployeur;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
            e->*champ = Query->FieldByName(StagesCol(colonne)).AsString();
        e->NOMBRE_SALARIE = Query->FieldByName(StagesCol("NOMBRE_SALARIE")).AsInteger();
        e->PARENT_ID = Query->FieldByName(StagesCol("PARENT_ID")).AsInteger();
        e->FLG_TEMPORAIRE = Query->FieldByName(StagesCol("FLG_TEMPORAIRE")).AsInteger() == 1;
        e->Employeurs = this;
        Query->Next();
    }
}

void TEmployeurs::WriteItem(int index)
{
    const TEmployeur *e = GetItem(index);
    for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
        SetFieldText(Query->FieldByName(StagesCol(colonne)), e->*champ);
    Query->FieldByName(StagesCol("NOMBRE_SALARIE")).SetAsInteger(e->NOMBRE_SALARIE);
    Query->FieldByName(StagesCol("PARENT_ID")).SetAsInteger(e->PARENT_ID);
    Query->FieldByName(StagesCol("FLG_TEMPORAIRE")).SetAsInteger(e->FLG_TEMPORAIRE ? 1 : 0);
}

void TEmployeurs::AfterSaveItem(int index)
{
    if (index < 0 || index >= Count())
        return;
    TEmployeur *e = GetItem(index);
    if (e->HasResponsables())
        e->GetResponsables()->Save();
}

TEmployeur *TEmployeurs::FindById(int id) const
{
    return FindItemById<TEmployeur>(Items, id);
}

TEmployeur *TEmployeurs::Add(std::unique_ptr<TEmployeur> employeur)
{
    if (!employeur || employeur->NOM.trimmed().isEmpty())
        return nullptr;
    return static_cast<TEmployeur *>(TDistributor::Add(employeur.release()));
}

TEmployeur *TEmployeurs::Modifie(TEmployeur *employeur)
{
    if (!Items.contains(employeur) || employeur->NOM.trimmed().isEmpty())
        return nullptr;
    return static_cast<TEmployeur *>(TDistributor::Add(employeur));
}

// ---------------------------------------------------------------- contacts

TResponsablesEmployeurs::TResponsablesEmployeurs(TEmployeur *employeur) : m_employeur(employeur)
{
    Load();
}

void TResponsablesEmployeurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = :iEmployeur ORDER BY NOM, PRENOM");
    KeyField = QStringLiteral("RESP_EMPLOYEUR_ID");
    CounterName = QStringLiteral("RESP_EMPLOYEURS");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(m_employeur->Id);
}

namespace {
const QList<std::pair<const char *, QString TResponsableEmployeur::*>> &ColonnesResponsable()
{
    static const QList<std::pair<const char *, QString TResponsableEmployeur::*>> colonnes = {
        {"NOM", &TResponsableEmployeur::NOM},           {"PRENOM", &TResponsableEmployeur::PRENOM},
        {"FONCTION", &TResponsableEmployeur::FONCTION}, {"TUTEUR", &TResponsableEmployeur::TUTEUR},
        {"TELEPHONE", &TResponsableEmployeur::TELEPHONE}, {"FAX", &TResponsableEmployeur::FAX},
        {"GSM", &TResponsableEmployeur::GSM},           {"MAIL", &TResponsableEmployeur::MAIL},
    };
    return colonnes;
}
} // namespace

void TResponsablesEmployeurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *r = new TResponsableEmployeur;
        Items.append(r);
        r->Id = Query->FieldByName(KeyField).AsInteger();
        for (const auto &[colonne, champ] : ColonnesResponsable())
            r->*champ = Query->FieldByName(StagesCol(colonne)).AsString();
        Query->Next();
    }
}

void TResponsablesEmployeurs::WriteItem(int index)
{
    const TResponsableEmployeur *r = GetItem(index);
    Query->FieldByName(StagesCol("EMPLOYEUR_ID")).SetAsInteger(m_employeur->Id);
    for (const auto &[colonne, champ] : ColonnesResponsable())
        SetFieldText(Query->FieldByName(StagesCol(colonne)), r->*champ);
}

TResponsableEmployeur *TResponsablesEmployeurs::FindById(int id) const
{
    return FindItemById<TResponsableEmployeur>(Items, id);
}

bool TResponsablesEmployeurs::NomAdmis(const TResponsableEmployeur *responsable) const
{
    const QString cle = Cle(responsable->NOM);
    if (cle.isEmpty())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) != responsable && Cle(GetItem(i)->NOM) == cle)
            return false;
    return true;
}

TResponsableEmployeur *TResponsablesEmployeurs::Add(std::unique_ptr<TResponsableEmployeur> responsable)
{
    if (!responsable || !NomAdmis(responsable.get()))
        return nullptr;
    return static_cast<TResponsableEmployeur *>(TDistributor::Add(responsable.release()));
}

TResponsableEmployeur *TResponsablesEmployeurs::Modifie(TResponsableEmployeur *responsable)
{
    if (!Items.contains(responsable) || !NomAdmis(responsable))
        return nullptr;
    return static_cast<TResponsableEmployeur *>(TDistributor::Add(responsable));
}

// ---------------------------------------------------------------- sector links

TSecteursActivitesEntreprise::TSecteursActivitesEntreprise(TEmployeur *employeur) : m_employeur(employeur)
{
    Load();
}

void TSecteursActivitesEntreprise::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = :iEmployeur");
    KeyField = QStringLiteral("SECTEUR_ID");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEmployeur")).SetAsInteger(m_employeur->Id);
}

void TSecteursActivitesEntreprise::LoadItems()
{
    const TSecteursActivites *reference =
        m_employeur->Employeurs ? m_employeur->Employeurs->GetSecteursActivites() : nullptr;
    if (!reference)
        return;
    while (!Query->Eof()) {
        // A sector gone from the list keeps its row but is not offered.
        if (const TSecteurActivite *secteur = reference->FindById(Query->FieldByName(KeyField).AsInteger())) {
            auto *lien = new TSecteurActiviteEntreprise;
            Items.append(lien);
            lien->Id = secteur->Id;
            lien->Secteur = secteur;
        }
        Query->Next();
    }
}

void TSecteursActivitesEntreprise::WriteItem(int index)
{
    Query->FieldByName(StagesCol("SECTEUR_ID")).SetAsInteger(GetItem(index)->Secteur->Id);
    Query->FieldByName(StagesCol("EMPLOYEUR_ID")).SetAsInteger(m_employeur->Id);
}

TSecteurActiviteEntreprise *TSecteursActivitesEntreprise::Add(std::unique_ptr<TSecteurActiviteEntreprise> lien)
{
    if (!lien || !lien->Secteur)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Secteur == lien->Secteur)
            return nullptr;
    lien->Id = lien->Secteur->Id;
    return static_cast<TSecteurActiviteEntreprise *>(TDistributor::Add(lien.release()));
}

void TSecteursActivitesEntreprise::RemoveSecteur(const TSecteurActivite *secteur)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Secteur == secteur)
            Delete(GetItem(i));
}

// ---------------------------------------------------------------- internships

QString TStage::GetDateRuptureTexte() const
{
    return IsRompu() ? FormatDateShort(DATE_RUPTURE) : QString();
}

TStages::TStages(int eleveId, std::shared_ptr<const TEmployeurs> employeurs)
    : EleveId(eleveId), m_employeurs(std::move(employeurs))
{
    Load();
}

TStages::TStages(TPrecharge, int eleveId, std::shared_ptr<const TEmployeurs> employeurs)
    : TDistributor(true), EleveId(eleveId), m_employeurs(std::move(employeurs))
{
}

void TStages::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM STAGE WHERE ELEVE_ID = :iEleve ORDER BY DATE_DEBUT DESC, STAGE_ID");
    KeyField = QStringLiteral("STAGE_ID");
    CounterName = QStringLiteral("STAGE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TStages::AjouteLigne(TQuery &q)
{
    const TEmployeur *employeur =
        m_employeurs ? m_employeurs->FindById(q.FieldByName(StagesCol("EMPLOYEUR_ID")).AsInteger()) : nullptr;
    if (!employeur)
        return;
    auto *s = new TStage;
    Items.append(s);
    s->Id = q.FieldByName(StagesCol("STAGE_ID")).AsInteger();
    s->ELEVE_ID = q.FieldByName(StagesCol("ELEVE_ID")).AsInteger();
    s->ANNEE_SCOLAIRE = q.FieldByName(StagesCol("ANNEE_SCOLAIRE")).AsInteger();
    s->EMPLOYEUR_ID = employeur->Id;
    s->Employeur = employeur;
    s->DATE_DEBUT = DateStage(q.FieldByName(StagesCol("DATE_DEBUT")));
    s->DATE_FIN = DateStage(q.FieldByName(StagesCol("DATE_FIN")));
    s->DATE_RUPTURE = DateStage(q.FieldByName(StagesCol("DATE_RUPTURE")));
    s->COMMENTAIRE_RUPTURE = q.FieldByName(StagesCol("COMMENTAIRE_RUPTURE")).AsString();
}

void TStages::LoadItems()
{
    while (!Query->Eof()) {
        AjouteLigne(*Query);
        Query->Next();
    }
}

void TStages::WriteItem(int index)
{
    const TStage *s = GetItem(index);
    Query->FieldByName(StagesCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(StagesCol("ANNEE_SCOLAIRE")).SetAsInteger(s->ANNEE_SCOLAIRE);
    Query->FieldByName(StagesCol("EMPLOYEUR_ID"))
        .SetAsInteger(s->Employeur ? s->Employeur->Id : s->EMPLOYEUR_ID);
    Query->FieldByName(StagesCol("DATE_DEBUT")).SetAsDateTime(s->DATE_DEBUT);
    Query->FieldByName(StagesCol("DATE_FIN")).SetAsDateTime(s->DATE_FIN);
    if (s->IsRompu())
        Query->FieldByName(StagesCol("DATE_RUPTURE")).SetAsDateTime(s->DATE_RUPTURE);
    else
        Query->FieldByName(StagesCol("DATE_RUPTURE")).Clear();
    SetFieldText(Query->FieldByName(StagesCol("COMMENTAIRE_RUPTURE")), s->COMMENTAIRE_RUPTURE);
}

TStage *TStages::FindById(int id) const
{
    return FindItemById<TStage>(Items, id);
}

void TStages::Precharge(const QList<TEleve *> &eleves)
{
    QList<TEleve *> aLire;
    for (TEleve *e : eleves)
        if (e && e->Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).IsEmpty() && !aLire.contains(e))
            aLire << e;
    if (aLire.isEmpty())
        return;
    const auto employeurs = std::make_shared<const TEmployeurs>();
    static const TListeEntiersSql places(QStringLiteral("e"), kStagesParLecture);
    for (qsizetype debut = 0; debut < aLire.size(); debut += kStagesParLecture) {
        const QList<TEleve *> lot = aLire.mid(debut, kStagesParLecture);
        QHash<int, TStages *> parEleve;
        for (TEleve *e : lot)
            parEleve.insert(e->ELEVE_ID, e->Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages)
                                             .Put(std::unique_ptr<TStages>(
                                                 new TStages(TPrecharge{}, e->ELEVE_ID, employeurs))));
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT * FROM STAGE WHERE ELEVE_ID IN (") + places.Places() +
                    QStringLiteral(") ORDER BY ELEVE_ID, DATE_DEBUT DESC, STAGE_ID"));
        places.Lie(q, lot.size(), [&lot](int i) { return lot[i]->ELEVE_ID; });
        q.Open();
        while (!q.Eof()) {
            if (TStages *stages = parEleve.value(q.FieldByName(StagesCol("ELEVE_ID")).AsInteger()))
                stages->AjouteLigne(q);
            q.Next();
        }
    }
}

// ---------------------------------------------------------------- the pupil's list

TStages *TEleve::GetStages()
{
    return Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).GetOrCreate<TStages>([this] {
        return std::make_unique<TStages>(ELEVE_ID, std::make_shared<const TEmployeurs>());
    });
}

void TEleve::ReleaseStages()
{
    Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).Release();
}
