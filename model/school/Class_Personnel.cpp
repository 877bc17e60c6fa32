#include "model/school/Class_Personnel.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolCollation.h"

namespace {
QString SansEspaces(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out.trimmed();
}

QString SansEspacesNiTirets(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    return out.trimmed();
}

// The meal tariff and service: 0 or NULL stand for the first one.
int UnParDefaut(const TField &field)
{
    const int value = field.AsInteger();
    return value == 0 ? 1 : value;
}

// The columns read and written as they are; CODE_CARTE and FLG_ACHAT_DIRECT
// are read apart, TYPE_TARIF and NUM_SERVICE have their defaults.
const TMemberColumn<TPersonnel, QString> kPersonnelTexts[] = {
    {"NOM", &TPersonnel::Nom},
    {"PRENOM", &TPersonnel::Prenom},
    {"ADRESSE", &TPersonnel::Adresse},
    {"NUMERO", &TPersonnel::Numero},
    {"CODE_POSTAL", &TPersonnel::CodePostal},
    {"NUM_BOITE", &TPersonnel::NumBoite},
    {"CODE_PAYS", &TPersonnel::CodePays},
    {"LOCALITE", &TPersonnel::Localite},
    {"MATRICULE", &TPersonnel::Matricule},
    {"NISS", &TPersonnel::Niss},
    {"LIEU_NAISSANCE", &TPersonnel::LieuNaissance},
    {"TELEPHONE_1", &TPersonnel::Telephone1},
    {"TELEPHONE_2", &TPersonnel::Telephone2},
    {"EMAIL", &TPersonnel::Email},
    {"PCONTACT_NOM", &TPersonnel::ContactNom},
    {"PCONTACT_PRENOM", &TPersonnel::ContactPrenom},
    {"PCONTACT_TELEPHONE", &TPersonnel::ContactTelephone},
    {"IBAN", &TPersonnel::Iban},
    {"BIC", &TPersonnel::Bic},
    {"NOM_TITULAIRE", &TPersonnel::NomTitulaire},
    {"PRENOM_TITULAIRE", &TPersonnel::PrenomTitulaire},
    {"SEXE", &TPersonnel::Sexe},
};

const TMemberColumn<TPersonnel, int> kPersonnelInts[] = {
    {"TYPE_PERSONNEL", &TPersonnel::TypePersonnel},
    {"CIVILITE", &TPersonnel::Civilite},
    {"PROF_ID", &TPersonnel::ProfId},
    {"LOCALITE_ID", &TPersonnel::LocaliteId},
    {"NATIONALITE_ID", &TPersonnel::NationaliteId},
    {"ETAT_CIVIL_ID", &TPersonnel::EtatCivilId},
    {"NUMERO_MEDICAL", &TPersonnel::NumeroMedical},
    {"CENTRE_SANTE_ID", &TPersonnel::CentreSanteId},
    {"PCONTACT_TYPE_PARENTE", &TPersonnel::ContactTypeParente},
    {"PREFERENCE_RESTO_ID", &TPersonnel::PreferenceRestoId},
    {"PAYS_NAISSANCE_ID", &TPersonnel::PaysNaissanceId},
    {"STATUT", &TPersonnel::Statut},
    {"NOMBRE_CANDIDATURES", &TPersonnel::NombreCandidatures},
};

const TMemberColumn<TPersonnel, bool> kPersonnelFlags[] = {
    {"FLG_REPAS_GRATUIT", &TPersonnel::RepasGratuit}, {"FLG_ACCES_BORNE_TECH", &TPersonnel::AccesBorneTech},
    {"FLG_ARCHIVER", &TPersonnel::Archiver},          {"FLG_FACTURER", &TPersonnel::Facturer},
    {"FLG_HANDICAPE", &TPersonnel::Handicape},        {"FLG_PRESTE", &TPersonnel::Preste},
};

const TMemberColumn<TPersonnel, TDateTime> kPersonnelDates[] = {
    {"DATE_NAISSANCE", &TPersonnel::DateNaissance},
    {"DATE_SERMENT", &TPersonnel::DateSerment},
    {"DATE_1RE_ENTREE_ETABLISSEMENT", &TPersonnel::DatePremiereEntreeEtablissement},
    {"DATE_1RE_ENTREE_FWB", &TPersonnel::DatePremiereEntreeFwb},
    {"REPAS_SMS", &TPersonnel::RepasSms},
    {"DATE_NOMINATION", &TPersonnel::DateNomination},
    {"DATE_ARRETE_ROYAL", &TPersonnel::DateArreteRoyal},
};
} // namespace

QString TPersonnel::GetNomPrenom() const
{
    return Nom + QLatin1Char(' ') + Prenom;
}

QString TPersonnel::GetMatriculeNettoye() const
{
    return SansEspacesNiTirets(Matricule);
}

TPersonnels::TPersonnels(TEcole *ecole) : Ecole(ecole)
{
    Query->SetUpdateMode(TUpdateMode::upWhereChanged);
    Load();
}

void TPersonnels::SetSQL()
{
    // NULL names sort first on one server and last on the other.
    SelectSQL = QStringLiteral(
        "SELECT * FROM PERSONNEL ORDER BY COALESCE(NOM, ''), COALESCE(PRENOM, ''), PERSONNEL_ID");
    KeyField = QStringLiteral("PERSONNEL_ID");
    CounterName = QStringLiteral("PERSONNEL");
}

void TPersonnels::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *p = new TPersonnel;
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("PERSONNEL_ID")).AsInteger();
        for (const auto &c : kPersonnelTexts)
            p->*c.member = q.FieldByName(QLatin1String(c.name)).AsString();
        for (const auto &c : kPersonnelInts)
            p->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
        for (const auto &c : kPersonnelFlags)
            p->*c.member = FlagIsOne(q.FieldByName(QLatin1String(c.name)));
        for (const auto &c : kPersonnelDates)
            p->*c.member = q.FieldByName(QLatin1String(c.name)).AsDateTime();
        p->CodeCarte = q.FieldByName(QStringLiteral("CODE_CARTE")).AsString();
        p->AchatDirect = FlagIsOne(q.FieldByName(QStringLiteral("FLG_ACHAT_DIRECT")));
        p->TypeTarif = UnParDefaut(q.FieldByName(QStringLiteral("TYPE_TARIF")));
        p->NumService = UnParDefaut(q.FieldByName(QStringLiteral("NUM_SERVICE")));
        p->Ecole = Ecole;
        q.Next();
    }
}

void TPersonnels::WriteItem(int index)
{
    TPersonnel *p = GetItem(index);
    TQuery &q = *Query;
    // A row being edited gets only the columns whose value differs from what
    // was read: the update then leaves the other columns to whoever wrote them.
    const bool toutes = q.State() == TDataSetState::dsInsert;
    auto entier = [&](const char *name, int value) {
        TField &f = q.FieldByName(QLatin1String(name));
        if (toutes || f.AsInteger() != value)
            f.SetAsInteger(value);
    };
    for (const auto &c : kPersonnelTexts) {
        TField &f = q.FieldByName(QLatin1String(c.name));
        const QString &value = p->*c.member;
        if (toutes || f.AsString() != (value.trimmed().isEmpty() ? QString() : value))
            SetFieldText(f, value);
    }
    for (const auto &c : kPersonnelInts)
        entier(c.name, p->*c.member);
    for (const auto &c : kPersonnelFlags) {
        TField &f = q.FieldByName(QLatin1String(c.name));
        if (toutes || FlagIsOne(f) != p->*c.member)
            SetFlagOneOrZero(f, p->*c.member);
    }
    for (const auto &c : kPersonnelDates) {
        TField &f = q.FieldByName(QLatin1String(c.name));
        if (toutes || f.AsDateTime() != p->*c.member)
            SetStamp(f, p->*c.member);
    }
    // The item keeps a tariff 0 but takes the service it is stored with.
    entier("TYPE_TARIF", p->TypeTarif == 0 ? 1 : p->TypeTarif);
    if (p->NumService == 0)
        p->NumService = 1;
    entier("NUM_SERVICE", p->NumService);
    p->Ecole = Ecole;
}

TPersonnel *TPersonnels::GetById(int personnelId) const
{
    return FindItemById<TPersonnel>(Items, personnelId);
}

TPersonnel *TPersonnels::Add(TPersonnel *personnel)
{
    m_retires.Reprend(personnel);
    TDistributor::Add(personnel);
    return personnel;
}

void TPersonnels::Delete(TPersonnel *personnel)
{
    const bool jamaisEnregistre = personnel->Id == -1 && Items.contains(personnel);
    TDistributor::Delete(personnel);
    if (jamaisEnregistre)
        m_retires.Garde(personnel);
}

void TPersonnels::Enregistre(TPersonnel *&personnel, const QString &nom, const QString &prenom,
                             const QString &adresse, const QString &numero, const QString &localite,
                             const QString &matricule, const QString &codePostal, const QString &numBoite,
                             const QString &codePays, int typePersonnel, int civilite)
{
    if (!personnel) {
        personnel = new TPersonnel;
        personnel->Ecole = Ecole;
    }
    personnel->Nom = nom;
    personnel->Prenom = prenom;
    personnel->Adresse = adresse;
    personnel->Numero = numero;
    personnel->Localite = localite;
    personnel->Matricule = matricule;
    personnel->CodePostal = codePostal;
    personnel->NumBoite = numBoite;
    personnel->CodePays = codePays;
    personnel->TypePersonnel = typePersonnel;
    personnel->Civilite = civilite;
    Add(personnel);
    Save();
}

TPersonnel *TPersonnels::FindAchatDirect() const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->AchatDirect)
            return GetItem(i);
    return nullptr;
}

TPersonnel *TPersonnels::FindByMatricule(const QString &matricule) const
{
    const QString cherche = SansEspaces(matricule);
    if (cherche.isEmpty())
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (SansEspaces(GetItem(i)->Matricule) == cherche)
            return GetItem(i);
    return nullptr;
}

TPersonnel *TPersonnels::FindByNomPrenom(const QString &nom, const QString &prenom, bool sansCasse) const
{
    QString n = nom.trimmed();
    QString p = prenom.trimmed();
    if (sansCasse) {
        n = n.toUpper();
        p = p.toUpper();
    }
    for (int i = 0; i < Count(); ++i) {
        const TPersonnel *m = GetItem(i);
        const QString mn = sansCasse ? m->Nom.toUpper() : m->Nom;
        const QString mp = sansCasse ? m->Prenom.toUpper() : m->Prenom;
        if (mn == n && mp == p)
            return GetItem(i);
    }
    return nullptr;
}

TPersonnel *TPersonnels::FindByCodeCarte(const QString &codeCarte) const
{
    // A badge reader's empty scan must not pick a member who has no badge.
    if (codeCarte.isEmpty())
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CodeCarte == codeCarte)
            return GetItem(i);
    return nullptr;
}

bool TPersonnels::IsMatriculeUtilise(const QString &matricule) const
{
    const QString nettoye = SansEspacesNiTirets(matricule);
    if (nettoye.isEmpty())
        return false;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = :sNettoye OR MATRICULE = :sSaisi"));
    q.ParamByName(QStringLiteral("sNettoye")).SetAsString(nettoye);
    q.ParamByName(QStringLiteral("sSaisi")).SetAsString(matricule);
    q.Open();
    if (!q.IsEmpty())
        return true;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetMatriculeNettoye() == nettoye)
            return true;
    return false;
}

int TPersonnels::GetListeNonArchives(TPersonnelLines &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->Archiver)
            liste.append({GetItem(i)->GetNomPrenom(), GetItem(i)});
    SortLines(liste);
    return static_cast<int>(liste.size());
}

int TPersonnels::GetListeProfesseursFondamental(TPersonnelLines &liste) const
{
    liste.clear();
    TProfesseurs *professeurs = Ecole ? Ecole->GetProfesseurs() : nullptr;
    for (int i = 0; i < Count(); ++i) {
        TPersonnel *p = GetItem(i);
        if (p->Archiver || p->ProfId == 0 || !professeurs)
            continue;
        const TProfesseur *prof = professeurs->FindById(p->ProfId);
        if (prof && prof->FLG_FONDAMENTAL)
            liste.append({p->GetNomPrenom(), p});
    }
    SortLines(liste);
    return static_cast<int>(liste.size());
}

bool TPersonnels::ExisteProfId(int profId) const
{
    return FindByProfId(profId) != nullptr;
}

TPersonnel *TPersonnels::FindByProfId(int profId) const
{
    if (profId == 0)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ProfId == profId)
            return GetItem(i);
    return nullptr;
}
