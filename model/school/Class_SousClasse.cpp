#include "model/school/Class_SousClasse.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Professeurs.h"

namespace {
const TMemberColumn<TSousClasse, TDateTime> kSousClasseDateColumns[] = {
    {"DATE_PUBLICATION", &TSousClasse::DATE_PUBLICATION},
    {"DATE_PUBLICATION_SMS", &TSousClasse::DATE_PUBLICATION_SMS},
    {"DATE_PUBLICATION_MAIL", &TSousClasse::DATE_PUBLICATION_MAIL},
    {"DATE_PUBLICATION_LMV_2", &TSousClasse::DATE_PUBLICATION_LMV_2},
    {"DATE_PUBLICATION_SMS_2", &TSousClasse::DATE_PUBLICATION_SMS_2},
    {"DATE_PUBLICATION_MAIL_2", &TSousClasse::DATE_PUBLICATION_MAIL_2},
};

void SetTeacher(TField &field, const TProfesseur *teacher)
{
    if (teacher)
        field.SetAsInteger(teacher->Id);
    else
        field.Clear();
}
} // namespace

TSousClasses::TSousClasses(int year, TProfesseurs *professeurs)
    : ANNEE_SCOLAIRE(year), Professeurs(professeurs)
{
    Load();
}

void TSousClasses::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = ") + QString::number(ANNEE_SCOLAIRE);
    KeyFields = QStringLiteral("ANNEE_SCOLAIRE;IMPLANTATION;CLASSE_CODE;SOUS_CLASSE");
    KeyField.clear();
    CounterName.clear();
}

void TSousClasses::LoadItems()
{
    auto teacher = [this](const TField &f) -> TProfesseur * {
        return f.IsNull() || !Professeurs ? nullptr : Professeurs->FindById(f.AsInteger());
    };
    while (!Query->Eof()) {
        auto *s = new TSousClasse;
        Items.append(s);
        s->CLASSE_CODE = Query->FieldByName(QStringLiteral("CLASSE_CODE")).AsString();
        s->SOUS_CLASSE = Query->FieldByName(QStringLiteral("SOUS_CLASSE")).AsString();
        s->IMPLANTATION = Query->FieldByName(QStringLiteral("IMPLANTATION")).AsString();
        s->SansImplantation = s->IMPLANTATION.trimmed().isEmpty();
        s->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        s->TITULAIRE = teacher(Query->FieldByName(QStringLiteral("TITULAIRE")));
        s->COTITULAIRE = teacher(Query->FieldByName(QStringLiteral("COTITULAIRE")));
        s->EDUCATEUR = Query->FieldByName(QStringLiteral("EDUCATEUR")).AsString();
        s->ACCOMPAGNATEUR = Query->FieldByName(QStringLiteral("ACCOMPAGNATEUR")).AsString();
        for (const auto &c : kSousClasseDateColumns)
            s->*c.member = Query->FieldByName(QString::fromLatin1(c.name)).AsDateTime();
        s->NUMERO_SERVICE_REPAS = Query->FieldByName(QStringLiteral("NUMERO_SERVICE_REPAS")).AsInteger();
        s->FLG_COURS_MERCRE_PM = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_COURS_MERCRE_PM")));
        Query->Next();
    }
}

void TSousClasses::WriteItem(int index)
{
    const TSousClasse *s = GetItem(index);
    Query->FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(ANNEE_SCOLAIRE);
    Query->FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(s->CLASSE_CODE);
    // Never NULL: the sub-class is part of the key that finds the row again.
    Query->FieldByName(QStringLiteral("SOUS_CLASSE")).SetAsString(s->SOUS_CLASSE);
    SetFieldText(Query->FieldByName(QStringLiteral("IMPLANTATION")), s->IMPLANTATION);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), s->LIBELLE);
    SetTeacher(Query->FieldByName(QStringLiteral("TITULAIRE")), s->TITULAIRE);
    SetTeacher(Query->FieldByName(QStringLiteral("COTITULAIRE")), s->COTITULAIRE);
    SetFieldText(Query->FieldByName(QStringLiteral("EDUCATEUR")), s->EDUCATEUR);
    SetFieldText(Query->FieldByName(QStringLiteral("ACCOMPAGNATEUR")), s->ACCOMPAGNATEUR);
    for (const auto &c : kSousClasseDateColumns)
        SetFieldDateTime(Query->FieldByName(QString::fromLatin1(c.name)), s->*c.member);
    Query->FieldByName(QStringLiteral("NUMERO_SERVICE_REPAS")).SetAsInteger(s->NUMERO_SERVICE_REPAS);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_COURS_MERCRE_PM")), s->FLG_COURS_MERCRE_PM);
}

TSousClasse *TSousClasses::Find(const QString &classCode, const QString &subClass, const QString &site) const
{
    const QString code = classCode.trimmed();
    const QString sub = subClass.trimmed();
    for (TBaseObject *item : Items) {
        auto *s = static_cast<TSousClasse *>(item);
        if (s->CLASSE_CODE.compare(code, Qt::CaseInsensitive) == 0 &&
            s->SOUS_CLASSE.compare(sub, Qt::CaseInsensitive) == 0 &&
            (s->IMPLANTATION.compare(site, Qt::CaseInsensitive) == 0 || s->IMPLANTATION.trimmed().isEmpty()))
            return s;
    }
    return nullptr;
}

TSousClasse *TSousClasses::Add(TSousClasse *subClass)
{
    TDistributor::Add(subClass);
    // A sub-class added without a site is written with a NULL site too, so
    // its key must hold NULL for a later change to find the row.
    const bool noSite = subClass->SansImplantation || subClass->IMPLANTATION.trimmed().isEmpty();
    subClass->Key = QVariantList{ANNEE_SCOLAIRE, noSite ? QVariant() : QVariant(subClass->IMPLANTATION),
                                 subClass->CLASSE_CODE, subClass->SOUS_CLASSE};
    return subClass;
}
