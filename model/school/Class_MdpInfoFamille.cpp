/*
 * Loads and writes the relatives of one staff member. PersonnelId selects the rows in SetSQL and
 * is written back as their owner in WriteItem. LoadItems and WriteItem list the same columns by
 * name, so a new column has to be added to both, as well as to TInfoFamille.
 */
#include "model/school/Class_MdpInfoFamille.h"

#include "core/FieldFlags.h"

// PersonnelId must be set before Load, since SetSQL builds the WHERE clause from it.
TInfosFamilles::TInfosFamilles(int personnelId) : PersonnelId(personnelId)
{
    Load();
}

void TInfosFamilles::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM MDP_INFO_FAMILLE WHERE PERSONNEL_ID = ") + QString::number(PersonnelId);
    KeyField = QStringLiteral("MDP_INFO_FAMILLE_ID");
    CounterName = QStringLiteral("InfoFamille");
}

void TInfosFamilles::LoadItems()
{
    TQuery &q = *Query;
    // These two helpers read from the query's current row, so their results change after each
    // Next.
    auto texte = [&q](const char *name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); };
    auto entier = [&q](const char *name) { return q.FieldByName(QString::fromLatin1(name)).AsInteger(); };
    while (!q.Eof()) {
        auto *p = new TInfoFamille;
        Items.append(p);
        p->Id = entier("MDP_INFO_FAMILLE_ID");
        p->NOM = texte("NOM");
        p->PRENOM = texte("PRENOM");
        // The cast narrows to eight bits, ample for the indexes 0 to 3 of TypesCategorieParente;
        // the value itself is not compared with that range here.
        p->TYPE_CATEGORIE_PARENTE = static_cast<std::uint8_t>(entier("TYPE_CATEGORIE_PARENTE"));
        p->LIEN_PARENTE = texte("LIEN_PARENTE");
        p->DATE_NAISSANCE = q.FieldByName(QStringLiteral("DATE_NAISSANCE")).AsDateTime();
        p->LIEU_NAISSANCE = texte("LIEU_NAISSANCE");
        p->ADRESSE = texte("ADRESSE");
        p->NUMERO = texte("NUMERO");
        p->BOITE = texte("BOITE");
        p->LOCALITE_ID = entier("LOCALITE_ID");
        p->FLG_HANDICAPE = FlagIsOne(q.FieldByName(QStringLiteral("FLG_HANDICAPE")));
        p->FLG_A_CHARGE = FlagIsOne(q.FieldByName(QStringLiteral("FLG_A_CHARGE")));
        p->TYPE_ALLOCATION_FAMILIALE = static_cast<std::uint8_t>(entier("TYPE_ALLOCATION_FAMILIALE"));
        q.Next();
    }
}

void TInfosFamilles::WriteItem(int index)
{
    const TInfoFamille *p = GetItem(index);
    TQuery &q = *Query;
    // The explicit return type matters: without it the lambda would return a TField by value, and
    // the setters below would change a copy instead of the query's field.
    auto champ = [&q](const char *name) -> TField & { return q.FieldByName(QString::fromLatin1(name)); };
    // The list's member, whatever list the item came from.
    SetFieldIntegerAlways(champ("PERSONNEL_ID"), PersonnelId);
    SetFieldText(champ("NOM"), p->NOM);
    SetFieldText(champ("PRENOM"), p->PRENOM);
    // Zero is a real choice here, not an absence: index 0 is "Conjoint", and 0 in
    // TYPE_ALLOCATION_FAMILIALE is "Non".
    SetFieldIntegerAlways(champ("TYPE_CATEGORIE_PARENTE"), p->TYPE_CATEGORIE_PARENTE);
    SetFieldText(champ("LIEN_PARENTE"), p->LIEN_PARENTE);
    SetFieldDate(champ("DATE_NAISSANCE"), p->DATE_NAISSANCE);
    SetFieldText(champ("LIEU_NAISSANCE"), p->LIEU_NAISSANCE);
    SetFieldText(champ("ADRESSE"), p->ADRESSE);
    SetFieldText(champ("NUMERO"), p->NUMERO);
    SetFieldText(champ("BOITE"), p->BOITE);
    SetFieldInteger(champ("LOCALITE_ID"), p->LOCALITE_ID);
    SetFlagOneOrZero(champ("FLG_HANDICAPE"), p->FLG_HANDICAPE);
    SetFlagOneOrZero(champ("FLG_A_CHARGE"), p->FLG_A_CHARGE);
    SetFieldIntegerAlways(champ("TYPE_ALLOCATION_FAMILIALE"), p->TYPE_ALLOCATION_FAMILIALE);
}

TInfoFamille *TInfosFamilles::Add(TInfoFamille *parent)
{
    TDistributor::Add(parent);
    return parent;
}
