#include "model/school/Classe_Implantation.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/CourtesyTitles.h"

namespace {
// The site's text columns and where each lives in the item.
const TMemberColumn<TImplantation, QString> kImplantationTextColumns[] = {
    {"CODE_IMPLANTATION", &TImplantation::CODE_IMPLANTATION},
    {"LIBELLE_COURT", &TImplantation::LIBELLE_COURT},
    {"LIBELLE_LONG", &TImplantation::LIBELLE_LONG},
    {"ADRESSE", &TImplantation::ADRESSE},
    {"CODE_POSTAL", &TImplantation::CODE_POSTAL},
    {"LOCALITE", &TImplantation::LOCALITE},
    {"TELEPHONE", &TImplantation::TELEPHONE},
    {"FAX", &TImplantation::FAX},
    {"DIRECTION_NOM", &TImplantation::DIRECTION_NOM},
    {"DIRECTION_PRENOM", &TImplantation::DIRECTION_PRENOM},
    {"DIRECTION_FONCTION", &TImplantation::DIRECTION_FONCTION},
    {"RESPONSABLE", &TImplantation::RESPONSABLE},
    {"RESPONSABLE_PRENOM", &TImplantation::RESPONSABLE_PRENOM},
    {"LIBELLE_ECOLE_COOPERANT", &TImplantation::LIBELLE_ECOLE_COOPERANT},
    {"ADRESSE_EC", &TImplantation::ADRESSE_EC},
    {"CODE_POSTAL_EC", &TImplantation::CODE_POSTAL_EC},
    {"LOCALITE_EC", &TImplantation::LOCALITE_EC},
    {"RESPONSABLE_SIEGE", &TImplantation::RESPONSABLE_SIEGE},
    {"RESPONSABLE_PRENOM_SIEGE", &TImplantation::RESPONSABLE_PRENOM_SIEGE},
    {"LIBELLE_ECOLE_SIEGE", &TImplantation::LIBELLE_ECOLE_SIEGE},
    {"ADRESSE_SIEGE", &TImplantation::ADRESSE_SIEGE},
    {"CODE_POSTAL_SIEGE", &TImplantation::CODE_POSTAL_SIEGE},
    {"LOCALITE_SIEGE", &TImplantation::LOCALITE_SIEGE},
};

const TMemberColumn<TImplantation, int> kImplantationTitleColumns[] = {
    {"DIRECTION_CIVILITE", &TImplantation::DIRECTION_CIVILITE},
    {"RESPONSABLE_CODE_TITRE", &TImplantation::RESPONSABLE_CODE_TITRE},
    {"RESPONSABLE_SIEGE_CODE_TITRE", &TImplantation::RESPONSABLE_SIEGE_CODE_TITRE},
};
} // namespace

QString TImplantation::GetDisplayName() const
{
    return LIBELLE_COURT.trimmed().isEmpty() ? CODE_IMPLANTATION : LIBELLE_COURT;
}

QString TImplantation::GetResponsableTitre() const
{
    return TitreCourt(RESPONSABLE_CODE_TITRE);
}

void TImplantation::SetResponsableCodeTitre(int value)
{
    RESPONSABLE_CODE_TITRE = ValidTitleCode(value);
}

void TImplantation::SetResponsableSiegeCodeTitre(int value)
{
    RESPONSABLE_SIEGE_CODE_TITRE = ValidTitleCode(value);
}

TImplantations::TImplantations()
{
    Load();
}

void TImplantations::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM IMPLANTATION ORDER BY CODE_IMPLANTATION");
    KeyField = QStringLiteral("IMPLANTATION_ID");
    CounterName = QStringLiteral("IMPLANTATION");
}

void TImplantations::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TImplantation;
        Items.append(s);
        s->Id = Query->FieldByName(QStringLiteral("IMPLANTATION_ID")).AsInteger();
        for (const auto &c : kImplantationTextColumns)
            s->*c.member = Query->FieldByName(QString::fromLatin1(c.name)).AsString();
        for (const auto &c : kImplantationTitleColumns)
            s->*c.member = Query->FieldByName(QString::fromLatin1(c.name)).AsInteger();
        s->OBSOLETE = Query->FieldByName(QStringLiteral("OBSOLETE")).AsString() == QLatin1String("1");
        s->FLG_FONDAMENTAL = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_FONDAMENTAL")));
        s->FLG_RESERV_TABLETTE = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_RESERV_TABLETTE")));
        Query->Next();
    }
}

void TImplantations::WriteItem(int index)
{
    const TImplantation *s = GetItem(index);
    // The framework has written the key of a new row; a key of -1 is never written.
    if (s->Id > 0)
        Query->FieldByName(QStringLiteral("IMPLANTATION_ID")).SetAsInteger(s->Id);
    for (const auto &c : kImplantationTextColumns)
        SetFieldText(Query->FieldByName(QString::fromLatin1(c.name)), s->*c.member);
    for (const auto &c : kImplantationTitleColumns)
        Query->FieldByName(QString::fromLatin1(c.name)).SetAsInteger(s->*c.member);
    if (TField *f = Query->FindField(QStringLiteral("OBSOLETE")))
        SetFlagTextOneOrNull(*f, s->OBSOLETE);
    if (TField *f = Query->FindField(QStringLiteral("FLG_FONDAMENTAL")))
        SetFlagOneOrZero(*f, s->FLG_FONDAMENTAL);
    if (TField *f = Query->FindField(QStringLiteral("FLG_RESERV_TABLETTE")))
        SetFlagOneOrZero(*f, s->FLG_RESERV_TABLETTE);
}

TImplantation *TImplantations::FindByCodeSauf(const QString &code, const TImplantation *except) const
{
    const QString wanted = code.trimmed();
    for (TBaseObject *item : Items) {
        auto *s = static_cast<TImplantation *>(item);
        if (s != except && s->CODE_IMPLANTATION.compare(wanted, Qt::CaseInsensitive) == 0)
            return s;
    }
    return nullptr;
}

TImplantation *TImplantations::Add(TImplantation *site)
{
    if (FindByCodeSauf(site->CODE_IMPLANTATION, site))
        throw EImplantationExist(
            QStringLiteral("Un objet avec un code identique existe déjà dans le système"));
    TDistributor::Add(site);
    return site;
}

void TImplantations::MarquerObsolete(TImplantation *site)
{
    site->OBSOLETE = true;
    Add(site);
}

bool TImplantations::IsToutesObsoletes() const
{
    for (TBaseObject *item : Items)
        if (!static_cast<TImplantation *>(item)->OBSOLETE)
            return false;
    return true;
}
